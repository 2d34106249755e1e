#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/json_reader.h"

namespace rdk {
namespace {

using testing::HasSubstr;

std::string nested(size_t depth, const std::string& inner = "") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// An array of `count` copies of `item`: count + 1 values when `item` is one.
std::string array_of(size_t count, const std::string& item) {
  std::string text = "[";
  text.reserve(count * (item.size() + 1) + 1);
  for (size_t i = 0; i < count; ++i) text.append(i ? "," : "").append(item);
  return text + "]";
}

TEST(JsonReader, ReadsWhatTheLibraryReads) {
  for (const char* text : {R"({"b": [1, -2, 3.5, "中", true, null, {}], "a": {"x": []}})", "  42 \n", R"("\ud83d\ude00")",
                           "18446744073709551615", R"({"k": 1, "k": 2})"}) {
    auto read = read_json(text);
    ASSERT_TRUE(read) << text << ": " << read.error();
    EXPECT_EQ(read.value(), Json::parse(text)) << text;
  }
}

TEST(JsonReader, RefusesWhatIsOutsideItsLimitsOrNotOneDocument) {
  const struct {
    std::string text;
    JsonLimits limits;
    const char* failure;  // nullptr: read
  } cases[] = {
      {nested(256), {}, nullptr},
      {nested(257), {}, "JSON nested deeper than 256 levels"},
      {nested(50'000), {}, "JSON nested deeper than 256 levels"},
      {R"({"a":{"b":{"c":1}}})", {.max_depth = 2}, "JSON nested deeper than 2 levels"},
      {R"("12345678")", {.max_bytes = 10}, nullptr},
      {R"("123456789")", {.max_bytes = 10}, "JSON text longer than 10 bytes"},
      {"[1,[2],{\"k\":3}]", {.max_values = 6}, nullptr},
      {"[1,[2],{\"k\":3}]", {.max_values = 5}, "JSON holds more than 5 values"},
      {array_of(99'999, "0"), {}, nullptr},
      {array_of(100'000, "0"), {}, "JSON holds more than 100000 values"},
      {array_of(1'398'000, "{}"), {}, "JSON holds more than 100000 values"},  // just under 4 MiB
      {"81e500", {}, "[json.exception.out_of_range.406] number overflow parsing '81e500'"},
      {"[1, -1e400]", {}, "number overflow"},
      {"{} {}", {}, "syntax error"},
      {"\"\xff\"", {}, "ill-formed UTF-8"},
      {R"("\ud800")", {}, "surrogate"},
      {"", {}, "syntax error"},
  };
  for (const auto& c : cases) {
    auto read = read_json(c.text, c.limits);
    const std::string shown = c.text.substr(0, 40);
    if (!c.failure) {
      EXPECT_TRUE(read) << shown << ": " << read.error();
      continue;
    }
    ASSERT_FALSE(read) << shown;
    EXPECT_THAT(read.error(), HasSubstr(c.failure)) << shown;
  }
}

// What the reader admits can be copied and serialised (both recurse) without harm.
TEST(JsonReader, DeepestAdmittedDocumentSurvivesCopiesAndPrettyPrinting) {
  auto read = read_json(nested(256, R"({"a":"b"})"), {.max_depth = 257});
  ASSERT_TRUE(read) << read.error();
  const Json copy = read.value();
  EXPECT_EQ(copy.dump(), nested(256, R"({"a":"b"})"));
  EXPECT_EQ(read_json(copy.dump(2), {.max_depth = 257}).value(), copy);
}

}  // namespace
}  // namespace rdk
