/*
 * Reads the text twice: a first pass only counts open arrays and objects, and the second builds
 * the value once the depth is known to be within the bound. Over-deep input therefore costs no
 * allocation of nested values.
 */
#include "platform/core/bounded_json.h"

#include <string>

namespace ovrix {
namespace {

// Walks the text once without building anything and stops at the first level
// past the bound (the library's reader keeps its own stack, not the thread's).
class DepthCheck : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DepthCheck(size_t max_depth) : max_(max_depth) {}
  bool too_deep() const { return too_deep_; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  // Stops the pass with too_deep_ still unset, which is how the caller tells bad syntax from
  // excess depth.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool enter() {
    // With a bound of 2, "[[1]]" reaches depth 2 and passes, while the third bracket of "[[[1]]]"
    // makes it 3 and ends the pass. A bound of 0 admits only plain values.
    if (++depth_ <= max_) return true;
    too_deep_ = true;
    return false;
  }
  bool leave() {
    --depth_;
    return true;
  }

  const size_t max_;
  size_t depth_ = 0;
  bool too_deep_ = false;
};

}  // namespace

Result<nlohmann::json> parse_bounded_json(std::string_view text, size_t max_depth) {
  DepthCheck check(max_depth);
  if (!nlohmann::json::sax_parse(text, &check)) {
    if (check.too_deep()) return Error{"nested more than " + std::to_string(max_depth) + " levels deep"};
    return Error{"not JSON"};
  }
  // The false turns exceptions off, so a failure comes back as a discarded value.
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return Error{"not JSON"};
  return value;
}

}  // namespace ovrix
