/*
 * These tests parse shortcut texts such as "CmdOrCtrl+Shift+K" into an Accelerator: a set of
 * modifier bits, an X keysym and the key's name. Table rows cover accepted spellings, synonyms and
 * refusals, and the last two tests use the parsed value: one writes it as a portal trigger, the
 * other picks among a given, a stored and a default shortcut. Each row runs on its own with no
 * shared state, and its text is added to the failure output so that a broken row can be found.
 */
#include <gtest/gtest.h>

#include "platform/desktop/accelerator.h"
#include "src/shortcut.h"

namespace ovrix {
namespace {

// Bit flags, so a row joins them with |: C | S expects exactly Ctrl and Shift, and an extra bit
// fails as surely as a missing one.
constexpr unsigned C = kModCtrl, A = kModAlt, S = kModShift, W = kModSuper;

// The rows pin three keysym ranges. Latin-1 characters use their own code, with K folded to 'k'.
// Function keys count up from F1 at 0xffbe, so F5 is 0xffbe + 4 = 0xffc2. Other characters are
// 0x01000000 plus the code point, so U+0416 gives 0x01000416.
TEST(Accelerator, ParsesWhatTheProfilePageRecords) {
  struct Case {
    const char* text;
    unsigned modifiers;
    uint32_t keysym;
    const char* key_name;
  } cases[] = {
      {"CmdOrCtrl+Shift+K", C | S, 'k', "k"},
      {"CmdOrCtrl+K", C, 'k', "k"},
      {"Alt+Shift+Z", A | S, 'z', "z"},
      {"CmdOrCtrl+Alt+Shift+A", C | A | S, 'a', "a"},
      {"Shift+K", S, 'k', "k"},
      {"CmdOrCtrl+1", C, '1', "1"},
      {"Alt+0", A, '0', "0"},
      {"CmdOrCtrl+F5", C, 0xffc2, "F5"},
      {"Alt+F1", A, 0xffbe, "F1"},
      {"Shift+F12", S, 0xffc9, "F12"},
      {"CmdOrCtrl+F24", C, 0xffd5, "F24"},
      {"CmdOrCtrl+Enter", C, 0xff0d, "Return"},
      {"CmdOrCtrl+Tab", C, 0xff09, "Tab"},
      {"Alt+ArrowUp", A, 0xff52, "Up"},
      {"CmdOrCtrl+PageDown", C, 0xff56, "Page_Down"},
      {"CmdOrCtrl+Escape", C, 0xff1b, "Escape"},
      // Shift with a digit or a symbol: the browser reports the shifted character.
      {"CmdOrCtrl+Shift+!", C | S, '!', "exclam"},
      {"CmdOrCtrl+Shift++", C | S, '+', "plus"},
      {"CmdOrCtrl+/", C, '/', "slash"},
      {"Alt+Ä", A, 0xe4, "U00E4"},  // Latin-1 upper case folds to the key's keysym
      {"Alt+Ж", A, 0x01000416, "U0416"},
  };
  for (const auto& c : cases) {
    auto r = parse_accelerator(c.text);
    // ASSERT leaves the test here, because the next lines read through r, which holds no value
    // after a failed parse.
    ASSERT_TRUE(r) << c.text << ": " << r.error().message;
    EXPECT_EQ(r->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(r->keysym, c.keysym) << c.text;
    EXPECT_EQ(r->key_name, c.key_name) << c.text;
  }
}

// Each row parses two spellings and compares the results, so no keysym is repeated here. In
// "Ctrl++" the second plus is the key itself, which is why it equals "Ctrl+Plus".
TEST(Accelerator, ModifierAndKeyNamesAreCaseInsensitiveWithSynonyms) {
  struct Case {
    const char* text;
    const char* same_as;
  } cases[] = {
      {"cmdorctrl+shift+k", "CmdOrCtrl+Shift+K"},
      {"CommandOrControl+Shift+K", "CmdOrCtrl+Shift+K"},
      {"Control+Shift+K", "CmdOrCtrl+Shift+K"},
      {"CTRL+SHIFT+k", "CmdOrCtrl+Shift+K"},
      {"Shift+Ctrl+K", "CmdOrCtrl+Shift+K"},  // modifiers in any order
      {"Ctrl + Shift + K", "CmdOrCtrl+Shift+K"},
      {"Ctrl+Ctrl+K", "Ctrl+K"},
      {"Option+K", "Alt+K"},
      {"Meta+K", "Super+K"},
      {"Cmd+K", "Super+K"},
      {"Command+K", "Super+K"},
      {"Ctrl+Return", "Ctrl+Enter"},
      {"Ctrl+esc", "Ctrl+Escape"},
      {"Ctrl+Up", "Ctrl+ArrowUp"},
      {"Ctrl+Plus", "Ctrl++"},
      {"Ctrl+Space", "Ctrl+space"},
      {"Ctrl+f5", "Ctrl+F5"},
      {"Ctrl+Numpad5", "Ctrl+Num5"},
      {"Ctrl+Del", "Ctrl+Delete"},
      {"Ctrl+AudioVolumeUp", "Ctrl+VolumeUp"},
  };
  for (const auto& c : cases) {
    auto a = parse_accelerator(c.text);
    auto b = parse_accelerator(c.same_as);
    ASSERT_TRUE(a && b) << c.text;
    EXPECT_EQ(*a, *b) << c.text << " vs " << c.same_as;
    // The name is compared on its own as well, so synonyms must agree on it whatever == covers.
    EXPECT_EQ(a->key_name, b->key_name) << c.text;
  }
}

// A plus sign is a key only as the single last part: "Ctrl++" parses, but "Ctrl++K" has an empty
// part in the middle and is refused. Function keys run from F1 to F24 without leading zeros, so
// F0, F05 and F25 fail.
TEST(Accelerator, RejectsTextsThatNameNoSingleKey) {
  const char* cases[] = {
      "",
      "   ",
      "CmdOrCtrl+Shift",  // modifiers only
      "Shift",
      "CmdOrCtrl+",  // no key
      "+K",          // empty part
      "Ctrl++K",
      "Ctrl+++",
      "Ctrl+K+L",  // two keys
      "K+Ctrl",    // the key is not last
      "Hyper+K",   // unknown modifier
      "Ctrl+F0",
      "Ctrl+F25",
      "Ctrl+F05",
      "Ctrl+Foo",
      "Ctrl+Unidentified",
      "Ctrl+Dead",
      "Ctrl+\x01",          // a control character
      "Ctrl+\xc3",          // broken UTF-8
      "Ctrl+\xe2\x80\x83",  // an em space
      "Ctrl+ab",
  };
  for (const char* text : cases) {
    auto r = parse_accelerator(text);
    ASSERT_FALSE(r) << '[' << text << "] parsed";
    EXPECT_FALSE(r.error().message.empty());
  }
}

// The output order is fixed and does not follow the input: "Super+Alt" comes out as ALT+LOGO. A
// key without modifiers is accepted and gives the bare key name.
TEST(Accelerator, PortalTriggerSpellsModifiersAndTheKeysXkbName) {
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+Shift+K")->portal_trigger(), "CTRL+SHIFT+k");
  EXPECT_EQ(parse_accelerator("Super+Alt+PageUp")->portal_trigger(), "ALT+LOGO+Page_Up");
  EXPECT_EQ(parse_accelerator("F9")->portal_trigger(), "F9");
}

// The default is spelled out here, so a change to default_shortcut makes the fallback rows fail
// until this line is changed too.
TEST(Shortcut, ChoosesGivenThenStoredThenDefault) {
  const Accelerator def = *parse_accelerator("CmdOrCtrl+Shift+K");
  const Accelerator alt_j = *parse_accelerator("Alt+J");
  const Accelerator ctrl_f5 = *parse_accelerator("Ctrl+F5");
  struct Case {
    std::optional<std::string> given;
    std::optional<nlohmann::json> stored;
    Accelerator expected;
  } cases[] = {
      {std::nullopt, std::nullopt, def},
      {std::nullopt, nlohmann::json("Alt+J"), alt_j},
      {std::nullopt, nlohmann::json("nonsense"), def},
      {std::nullopt, nlohmann::json(42), def},  // not a string: none stored
      {std::nullopt, nlohmann::json(nullptr), def},
      {std::string("Ctrl+F5"), nlohmann::json("Alt+J"), ctrl_f5},
      // A given text that does not parse falls back to the default, not the stored one.
      {std::string("Ctrl+Nope"), nlohmann::json("Alt+J"), def},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_shortcut(c.given, c.stored), c.expected);
  // The fallback has nothing behind it, so the default text must itself parse.
  EXPECT_TRUE(parse_accelerator(default_shortcut));
}

}  // namespace
}  // namespace ovrix
