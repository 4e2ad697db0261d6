/*
 * Tables of raw payload text pin down how it is read as an unsigned number, a signed number or a
 * string. The numeric readers give 0 for text that is not a plain decimal integer in range, so a
 * caller cannot tell a bad payload from a real 0.
 */
#include <gtest/gtest.h>

#include "src/payload.h"

namespace ovrix {
namespace {

TEST(Payload, UnsignedCount) {
  struct Case {
    const char* text;
    uint64_t value;
  } cases[] = {
      {"12", 12},
      {"+3", 3},
      {" 3 ", 3},
      {"\n3\r\n", 3},
      {"\u00a03\u3000", 3},  // Unicode white space is stripped too
      {"\u20283", 3},
      {"0", 0},
      {"-1", 0},
      {"-0", 0},
      {"2.5", 0},
      {"3.0", 0},
      {"3e0", 0},
      {"\"3\"", 0},
      {"null", 0},
      {"", 0},
      {"   ", 0},
      {"+", 0},
      {"++3", 0},
      {"3 4", 0},
      {"0x10", 0},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0},  // overflow
      {"007", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(read_unsigned_payload(c.text), c.value) << '[' << c.text << ']';
}

// Both ends of int32_t are read exactly, and one step past either end gives 0 instead of the
// nearest limit.
TEST(Payload, SignedAvailability) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},           {"1", 1},
      {"2", 2},           {"+2", 2},
      {"-1", -1},         {" 7\n", 7},
      {"null", 0},        {"", 0},
      {"1.0", 0},         {"\"1\"", 0},
      {"-", 0},           {"+-1", 0},
      {"--1", 0},         {"2147483647", 2147483647},
      {"2147483648", 0},  {"-2147483648", -2147483648LL},
      {"-2147483649", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(read_signed_payload(c.text), c.value) << '[' << c.text << ']';
}

// Outer white space goes first, then the quotes, including doubled ones: ""en"" becomes en. Text
// without quotes is accepted as it stands.
TEST(Payload, Text) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"\"en\"", "en"},
      {" \"ja\" ", "ja"},
      {"\"\"en\"\"", "en"},
      {"\"\"", ""},
      {"   ", ""},
      {"\"zh-tw\"", "zh-tw"},
      {"\" ja \"", " ja "},  // blanks inside the quotes stay
      {"\"CmdOrCtrl+Shift+K\"", "CmdOrCtrl+Shift+K"},
      {"\"a\\\"b\"", "a\\\"b"},  // escapes are not decoded
      {"en", "en"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_text_payload(c.text), c.value) << '[' << c.text << ']';
}

}  // namespace
}  // namespace ovrix
