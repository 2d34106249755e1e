#include "core/json_reader.h"

#include <string>
#include <vector>

namespace rdk {

namespace {

// Builds the document as the library's own DOM parser does, plus the depth limit.
// Only the innermost open container grows, so the pointers on the stack stay valid.
class BoundedBuilder : public nlohmann::json_sax<Json> {
 public:
  BoundedBuilder(Json& root, const JsonLimits& limits) : root_(root), limits_(limits) {}

  const std::string& error() const { return error_; }

  bool null() override { return add(nullptr) != nullptr; }
  bool boolean(bool value) override { return add(value) != nullptr; }
  bool number_integer(number_integer_t value) override { return add(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return add(value) != nullptr; }
  bool number_float(number_float_t value, const string_t&) override { return add(value) != nullptr; }
  bool string(string_t& value) override { return add(std::move(value)) != nullptr; }
  bool binary(binary_t& value) override { return add(Json::binary(std::move(value))) != nullptr; }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }

 private:
  // Places `value` in the innermost open container (or as the root) and returns
  // where it went; nothing when the document has no room for another value.
  Json* add(Json value) {
    if (++values_ > limits_.max_values) {
      error_ = "JSON holds more than " + std::to_string(limits_.max_values) + " values";
      return nullptr;
    }
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& member = parent[key_];
    member = std::move(value);
    return &member;
  }

  bool open(Json container) {
    if (open_.size() >= limits_.max_depth) {
      error_ = "JSON nested deeper than " + std::to_string(limits_.max_depth) + " levels";
      return false;
    }
    Json* placed = add(std::move(container));
    if (!placed) return false;
    open_.push_back(placed);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  const JsonLimits& limits_;
  size_t values_ = 0;
  std::vector<Json*> open_;
  std::string key_;
  std::string error_;
};

}  // namespace

Result<Json> read_json(std::string_view text, JsonLimits limits) {
  if (text.size() > limits.max_bytes) {
    return Failure{"JSON text longer than " + std::to_string(limits.max_bytes) + " bytes"};
  }
  Json document;
  BoundedBuilder builder(document, limits);
  // In this mode the parser reports every fault, a number out of range included,
  // to the builder instead of throwing.
  if (Json::sax_parse(text.begin(), text.end(), &builder)) return document;
  return Failure{builder.error()};
}

}  // namespace rdk
