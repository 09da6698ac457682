// Text from outside parsed and its top checked in one place.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/JsonInput.h"

using platform::JsonFault;
using platform::JsonTop;

namespace {

TEST(JsonInput, TheTopIsCheckedAndEachRefusalSaysWhy) {
  struct Case {
    const char* text;
    JsonTop top;
    JsonFault fault;
  };
  const std::vector<Case> cases = {
      {R"({"a":1})", JsonTop::Object, JsonFault::None},
      {R"([1,2])", JsonTop::Array, JsonFault::None},
      {R"("x")", JsonTop::Any, JsonFault::None},
      {R"([1,2])", JsonTop::Object, JsonFault::WrongTop},
      {R"({"a":1})", JsonTop::Array, JsonFault::WrongTop},
      {R"(12)", JsonTop::Object, JsonFault::WrongTop},
      {R"({"a":)", JsonTop::Any, JsonFault::NotJson},
      {"", JsonTop::Any, JsonFault::NotJson},
      {"{\"a\":\"\xff\"}", JsonTop::Object, JsonFault::NotJson},  // not UTF-8
  };
  simdjson::dom::parser parser;  // one parser through every case, as a reader keeps one
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    simdjson::dom::element root;
    std::string reason;
    EXPECT_EQ(platform::ParseJson(parser, c.text, c.top, root, &reason), c.fault);
    EXPECT_EQ(reason.empty(), c.fault != JsonFault::NotJson);

    std::string error = "untouched";
    const bool ok =
        platform::ParseJson(parser, c.text, c.top, root, &error, "bad.json: not JSON: ", "expected an object");
    EXPECT_EQ(ok, c.fault == JsonFault::None);
    const std::string expected = c.fault == JsonFault::None      ? "untouched"
                                 : c.fault == JsonFault::NotJson ? "bad.json: not JSON: " + reason
                                                                 : "expected an object";
    EXPECT_EQ(error, expected);
  }
}

// A text that ends at the last byte before memory the process may not read: the parser must
// not read past it (it reads ahead in blocks unless the text is copied into room first).
TEST(JsonInput, ATextEndingAtTheEdgeOfReadableMemoryIsNotReadPast) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* base = static_cast<char*>(map);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  const std::string text = R"({"title":"edge","values":[1,2,3]})";
  char* at = base + page - text.size();
  std::memcpy(at, text.data(), text.size());

  simdjson::dom::parser parser;
  simdjson::dom::element root;
  std::string error;
  ASSERT_TRUE(platform::ParseJson(parser, std::string_view(at, text.size()), JsonTop::Object, root, &error, "", ""))
      << error;
  std::string_view title;
  ASSERT_EQ(root["title"].get_string().get(title), simdjson::SUCCESS);
  EXPECT_EQ(title, "edge");
  munmap(map, 2 * page);
}

}  // namespace
