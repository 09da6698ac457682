/*
 * Checks how JsonHelper turns lists and maps into JSON text and back. Reading takes a bare array
 * while writing wraps the items under "array", so the two are not inverses. Reads return an
 * optional: no value means failure, whereas an empty container is a successful read. The tests
 * share nothing but the Item record.
 */
#include <gtest/gtest.h>

#include "data/JsonHelper.h"

using namespace ADVFramework::Utilities;

namespace {
struct Item {
  int id = 0;
  std::string name;
  ADV_FIELDS(Item, id, name)
};
}  // namespace

TEST(JsonHelper, FromJsonReadsABareArray) {
  auto items = JsonHelper::FromJSON<Item>(R"([{"id":1,"name":"a"},{"id":2}])");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[1].id, 2);
  // The second object has no "name", so the member keeps its default.
  EXPECT_EQ((*items)[1].name, "");

  auto empty = JsonHelper::FromJSON<Item>("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // The quoted "4" is converted to the number 4 instead of failing the list.
  auto ints = JsonHelper::FromJSONList<int>("[3,\"4\",5]");
  ASSERT_TRUE(ints);
  EXPECT_EQ(*ints, (std::vector<int>{3, 4, 5}));

  auto none = JsonHelper::FromJSON<Item>("null");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  std::string error;
  EXPECT_FALSE(JsonHelper::FromJSON<Item>("[{", &error));
  EXPECT_FALSE(error.empty());
}

TEST(JsonHelper, ToJsonWritesTheWrappedFormAndNothingForEmpty) {
  EXPECT_EQ(JsonHelper::ToJSON(std::vector<Item>{}), "");
  // The cast gives the null pointer a type from which the element type can be deduced.
  EXPECT_EQ(JsonHelper::ToJSON(static_cast<const std::vector<Item>*>(nullptr)), "");
  std::vector<Item> items{{1, "a"}, {2, "b"}};
  std::string text = JsonHelper::ToJSON(items);
  EXPECT_EQ(text, R"({"array":[{"id":1,"name":"a"},{"id":2,"name":"b"}]})");
  // FromJSON takes the bare array, so its own output wrapped again does not read back.
  auto twice = JsonHelper::FromJSON<Item>(text);
  // An object where an array is expected reads as an empty list, not as a failure.
  ASSERT_TRUE(twice);
  EXPECT_TRUE(twice->empty());
}

TEST(JsonHelper, DictionariesAsKeyValItems) {
  // Inserted as 2, 1 but written as 1, 2, since std::map iterates in key order.
  std::map<int, std::string> m{{2, "two"}, {1, "one"}};
  EXPECT_EQ(JsonHelper::ToJSONDict(m), R"({"array":[{"key":1,"val":"one"},{"key":2,"val":"two"}]})");
  EXPECT_EQ(JsonHelper::ToJSONDict(std::map<int, int>{}), "");

  auto back = JsonHelper::FromJSONDict<std::string, int>(R"([{"key":"a","val":1},{"key":"b","val":"2"}])");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->at("b"), 2);

  auto none = JsonHelper::FromJSONDict<std::string, int>("null");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(JsonHelper, DictionaryWithARepeatedKeyFailsCleanly) {
  std::string error;
  // Neither value wins: one repeated key rejects the whole dictionary.
  auto dup = JsonHelper::FromJSONDict<std::string, int>(R"([{"key":"a","val":1},{"key":"a","val":2}])", &error);
  EXPECT_FALSE(dup.has_value());
  EXPECT_NE(error.find("same key"), std::string::npos);
}

TEST(JsonHelper, LogJsonCountsCharacters) {
  Item i{1, "\xC3\xA9"};  // {"id":1,"name":"é"} is 19 characters, 20 bytes
  EXPECT_EQ(JsonHelper::LogJSON(i), 19);
}
