/*
 * Checks how records whose fields are listed with ADV_FIELDS turn into JSON text and come back.
 * Most tests write a record with Json::ToJson, compare the exact text or parse it again with
 * Json::FromJson, then compare fields; the lenient cases start from handwritten text instead. Two
 * rules run through them: a value of the wrong kind does not fail the read, while text that is not
 * one valid object does. Sample carries the range of field types, and its defaults serve as the
 * sign that a field was left untouched. Changing a default or the order of a field list therefore
 * changes what the expectations mean.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "framework/json/Record.h"
#include "framework/json/Value.h"

using namespace ADVFramework;

namespace {

enum class Kind { Coin = 0, Video = 1, Share = 2, Invite = 3 };

// The defaults -1 and "none" differ from a plain zero and an empty string, so a test can tell a
// field the reader left alone from one it cleared.
struct Inner {
  int id = -1;
  std::string word = "none";
  ADV_FIELDS(Inner, id, word)
};

struct Sample {
  int count = 1;
  long long big = 0;
  unsigned short small = 0;
  float ratio = 0.5f;
  double precise = 0;
  bool flag = false;
  std::string name = "default";
  Kind kind = Kind::Coin;
  Inner inner;
  std::vector<Inner> items;
  std::vector<int> numbers;
  std::array<int, 3> fixed{7, 7, 7};
  std::optional<Inner> maybe;
  // Although it is in the field list, this type is neither written nor read: the expected text
  // ends at "maybe", and a "when" key in the input leaves it at DateTime{}.
  DateTime when{};
  ADV_FIELDS(Sample, count, big, small, ratio, precise, flag, name, kind, inner, items, numbers, fixed, maybe, when)
};

class WithPrivate {
 public:
  int visible = 0;
  int Hidden() const { return hidden_; }
  void SetHidden(int v) { hidden_ = v; }

 private:
  int hidden_ = 0;
  // Left out of the ADV_FIELDS list on purpose, so it must not show up in the written text.
  int notSaved_ = 5;
  ADV_FIELDS(WithPrivate, visible, hidden_)
};

// A failed parse is recorded as a test failure with the parser's message and the text, but it does
// not stop the caller. This lets a loop over many cases go on to the next one.
Sample Read(const std::string& text) {
  std::string error;
  auto s = Json::FromJson<Sample>(text, &error);
  EXPECT_TRUE(s.has_value()) << error << " in " << text;
  // After a failure the caller gets a default Sample, so its own checks may fail as well; the
  // first message is the one to look at.
  return s.value_or(Sample{});
}

}  // namespace

TEST(RecordJson, WritesFieldsInDeclarationOrderWithEnumsAsIntegers) {
  Sample s;
  s.count = 3;
  s.kind = Kind::Share;
  s.items = {{1, "cat"}, {2, "dog"}};
  s.numbers = {4, 5};
  // Set to a real time so that the missing key below cannot be put down to the field being empty.
  s.when = std::chrono::system_clock::now();
  // Comparing the whole string pins the key order, the lack of spaces, Share written as 2 and an
  // empty optional written as null.
  EXPECT_EQ(Json::ToJson(s),
            R"({"count":3,"big":0,"small":0,"ratio":0.5,"precise":0,"flag":false,"name":"default","kind":2,)"
            R"("inner":{"id":-1,"word":"none"},"items":[{"id":1,"word":"cat"},{"id":2,"word":"dog"}],)"
            R"("numbers":[4,5],"fixed":[7,7,7],"maybe":null})");
}

TEST(RecordJson, RoundTripsEveryKindOfField) {
  Sample s;
  s.count = -42;
  // This is 2^53 + 1, which a double cannot hold. If the number passed through a double on either
  // side, it would come back as 9007199254740992.
  s.big = 9007199254740993LL;
  // The largest value of a 16-bit unsigned field, so a signed 16-bit step on the way would lose
  // it.
  s.small = 65535;
  s.ratio = 0.1f;
  s.precise = 1.0 / 3.0;
  s.flag = true;
  s.name = "quote \" backslash \\ tab\t newline\n nul\x01 \xC3\xA9t\xC3\xA9 \xF0\x9F\x90\xB1";
  s.kind = Kind::Invite;
  s.inner = {9, "in"};
  s.items = {{1, "a"}};
  s.numbers = {1, 2, 3};
  s.fixed = {1, 2, 3};
  s.maybe = Inner{5, "m"};
  Sample back = Read(Json::ToJson(s));
  EXPECT_EQ(back.count, -42);
  EXPECT_EQ(back.big, 9007199254740993LL);
  EXPECT_EQ(back.small, 65535);
  EXPECT_EQ(back.ratio, 0.1f);
  EXPECT_EQ(back.precise, 1.0 / 3.0);
  EXPECT_TRUE(back.flag);
  EXPECT_EQ(back.name, s.name);
  EXPECT_EQ(back.kind, Kind::Invite);
  EXPECT_EQ(back.inner.id, 9);
  // ASSERT rather than EXPECT, because the next check indexes the vector and must not run if it is
  // empty.
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].word, "a");
  EXPECT_EQ(back.numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(back.fixed, (std::array<int, 3>{1, 2, 3}));
  ASSERT_TRUE(back.maybe.has_value());
  EXPECT_EQ(back.maybe->word, "m");
}

// Whatever double or float the writer writes, its own reader reads back bit for bit: whole numbers
// past 64 bits (written as bare digits they read as an integer too big to hold), the ends of the
// range, negative zero and the values either side of 2^63.
TEST(RecordJson, EveryDoubleAndFloatReadsBackBitForBit) {
  // The neighbours of 2^63 are unevenly spaced: the double just below is 2^63 - 1024 and the one
  // just above is 2^63 + 2048. The first still fits a signed 64-bit integer, while 2^63 itself
  // does not, so these values sit on both sides of the integer limit.
  const double doubles[] = {115221546068466068461.5,
                            1e20,
                            0x1p64,
                            -0x1p64,
                            0x1p63,
                            -0x1p63,
                            std::nextafter(0x1p63, 0.0),
                            std::nextafter(0x1p63, 1e300),
                            -std::nextafter(0x1p63, 1e300),
                            123456789012345678901234.0,
                            9007199254740993.0,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            -0.0,
                            0.1,
                            1.0 / 3.0,
                            -2.5e-300};
  // The last literal is 2^24 + 1, which a float cannot hold; it is already 16777216 before it is
  // written.
  const float floats[] = {
      0x1p64f, 1.2345678e20f, std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(), -0.0f,
      0.1f,    16777217.0f};
  // Compares raw bytes because == calls -0.0 and 0.0 equal and would miss a lost sign. Starting b
  // at zero keeps the upper four bytes defined when v is a float.
  auto bits = [](auto v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof v);
    return b;
  };
  for (double d : doubles) {
    Sample s;
    s.precise = d;
    const std::string text = Json::ToJson(s);
    SCOPED_TRACE(text);
    std::string error;
    auto back = Json::FromJson<Sample>(text, &error);
    EXPECT_TRUE(back.has_value()) << error;
    // The EXPECT above does not stop the test, so the optional has to be checked before it is
    // used.
    if (back) {
      EXPECT_EQ(bits(back->precise), bits(d));
    }
    // The same through the document reader's own writer.
    Json::Document doc;
    // Parses the same text into a generic document, which knows nothing of Sample's field types
    // and must still keep each number's exact value.
    EXPECT_TRUE(doc.Parse(text, &error)) << error;
    if (!error.empty()) continue;
    EXPECT_EQ(doc.Root().ToJsonText(), text);
  }
  for (float f : floats) {
    Sample s;
    s.ratio = f;
    const std::string text = Json::ToJson(s);
    SCOPED_TRACE(text);
    EXPECT_EQ(bits(Read(text).ratio), bits(f));
  }
}

TEST(RecordJson, LenientReadingConvertsTextAndKeepsDefaults) {
  // Pairs an input with the check for the one thing it should change or leave alone; each input
  // starts from a fresh Sample.
  struct Case {
    const char* json;
    std::function<void(const Sample&)> check;
  };
  // Text is converted where it holds a number, with spaces around it allowed. A fraction is cut,
  // so 12.9 gives 12, not 13. A number outside the field's range is dropped rather than wrapped or
  // clamped: 99999999999 does not fit an int, so count stays 1.
  const Case cases[] = {
      {R"({"count":"75"})", [](const Sample& s) { EXPECT_EQ(s.count, 75); }},
      {R"({"count":" -12 "})", [](const Sample& s) { EXPECT_EQ(s.count, -12); }},
      {R"({"count":"7.0"})", [](const Sample& s) { EXPECT_EQ(s.count, 7); }},
      {R"({"count":"seven"})", [](const Sample& s) { EXPECT_EQ(s.count, 1); }},
      {R"({"count":12.9})", [](const Sample& s) { EXPECT_EQ(s.count, 12); }},
      {R"({"count":99999999999})", [](const Sample& s) { EXPECT_EQ(s.count, 1); }},
      {R"({"small":-1})", [](const Sample& s) { EXPECT_EQ(s.small, 0); }},
      {R"({"flag":"true"})", [](const Sample& s) { EXPECT_TRUE(s.flag); }},
      {R"({"flag":"True"})", [](const Sample& s) { EXPECT_TRUE(s.flag); }},
      {R"({"flag":"1"})", [](const Sample& s) { EXPECT_TRUE(s.flag); }},
      {R"({"flag":"maybe"})", [](const Sample& s) { EXPECT_FALSE(s.flag); }},
      {R"({"ratio":"2.25"})", [](const Sample& s) { EXPECT_EQ(s.ratio, 2.25f); }},
      {R"({"ratio":3})", [](const Sample& s) { EXPECT_EQ(s.ratio, 3.0f); }},
      // Past a float's largest (it would be infinite, then written as null): left at the default;
      // up to half a step above it still rounds to the largest.
      {R"({"ratio":3.4028352e38})", [](const Sample& s) { EXPECT_EQ(s.ratio, 0.5f); }},
      {R"({"ratio":"-1e39"})", [](const Sample& s) { EXPECT_EQ(s.ratio, 0.5f); }},
      {R"({"ratio":3.40282356e38})", [](const Sample& s) { EXPECT_EQ(s.ratio, std::numeric_limits<float>::max()); }},
      {R"({"kind":"3"})", [](const Sample& s) { EXPECT_EQ(s.kind, Kind::Invite); }},
      {R"({"kind":1})", [](const Sample& s) { EXPECT_EQ(s.kind, Kind::Video); }},
      {R"({"name":5})", [](const Sample& s) { EXPECT_EQ(s.name, "default"); }},
      {R"({"name":null})", [](const Sample& s) { EXPECT_EQ(s.name, "default"); }},
      {R"({"inner":"oops"})", [](const Sample& s) { EXPECT_EQ(s.inner.word, "none"); }},
      {R"({"inner":{"word":"kept","extra":[1,{"deep":true}]}})",
       [](const Sample& s) {
         // A nested object is merged over its defaults: word is taken, the unlisted "extra" is
         // skipped with all its nesting, and id stays -1.
         EXPECT_EQ(s.inner.word, "kept");
         EXPECT_EQ(s.inner.id, -1);
       }},
      {R"({"unknown":{"a":[1,2]},"count":4})", [](const Sample& s) { EXPECT_EQ(s.count, 4); }},
      {R"({"numbers":[1,"2",null,"x"]})",
       [](const Sample& s) {
         // A list element has no default to fall back on, so an unusable one becomes 0 and keeps
         // its place instead of being dropped: null and "x" give the last two zeros.
         EXPECT_EQ(s.numbers, (std::vector<int>{1, 2, 0, 0}));
       }},
      {R"({"numbers":"nope"})", [](const Sample& s) { EXPECT_TRUE(s.numbers.empty()); }},
      {R"({"fixed":[1]})",
       [](const Sample& s) {
         // A short array fills from the front and leaves the other elements at their default of 7.
         EXPECT_EQ(s.fixed, (std::array<int, 3>{1, 7, 7}));
       }},
      {R"({"fixed":[1,2,3,4,5]})",
       [](const Sample& s) {
         // Elements past the fixed size are read over and ignored, without an error.
         EXPECT_EQ(s.fixed, (std::array<int, 3>{1, 2, 3}));
       }},
      {R"({"count":1,"count":2})", [](const Sample& s) { EXPECT_EQ(s.count, 2); }},
      {R"({"when":"2026-01-01"})", [](const Sample& s) { EXPECT_EQ(s.when, DateTime{}); }},
      {R"({})",
       [](const Sample& s) {
         EXPECT_EQ(s.count, 1);
         EXPECT_EQ(s.name, "default");
         EXPECT_FALSE(s.maybe.has_value());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Read also fails the case if the text is rejected, so each input here must parse even when
    // its value is of the wrong kind.
    c.check(Read(c.json));
  }
}

TEST(RecordJson, TextThatIsNotAnObjectIsAnError) {
  // Some of these are valid JSON whose top level is not an object, and one is a good object with
  // text after it. In the last, \xC3 opens a two-byte character but \x28 cannot continue it, so
  // the reader refuses bad UTF-8 outright.
  for (const char* bad :
       {"", "{", "{\"count\":}", "[1,2]", "null", "42", "\"text\"", "{\"a\":1} trailing", "{\"name\":\"\xC3\x28\"}"}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(Json::FromJson<Sample>(bad, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

TEST(RecordJson, InvalidUtf8IsReplacedSoTheRecordStaysReadable) {
  // \xFF can never appear in UTF-8, and \xC3 lacks its second byte because c follows. The c is a
  // separate string because "\xC3c" would be taken as one longer hex escape.
  Inner in{1, std::string("ab\xFF\xC3") + "c"};
  std::string text = Json::ToJson(in);
  auto back = Json::FromJson<Inner>(text);
  ASSERT_TRUE(back.has_value()) << text;
  // Each bad byte becomes its own U+FFFD, written EF BF BD, so two bad bytes give two of them and
  // the good letters around them stay.
  EXPECT_EQ(back->word,
            "ab\xEF\xBF\xBD\xEF\xBF\xBD"
            "c");
}

TEST(RecordJson, PrivateFieldsInTheListAreCarriedOthersAreNot) {
  WithPrivate w;
  w.visible = 1;
  w.SetHidden(2);
  EXPECT_EQ(Json::ToJson(w), R"({"visible":1,"hidden_":2})");
  // "notSaved_" is treated like any unknown key: it is skipped and does not make the read fail.
  auto back = Json::FromJson<WithPrivate>(R"({"visible":3,"hidden_":4,"notSaved_":9})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Hidden(), 4);
}

TEST(RecordJson, OverwriteKeepsFieldsTheTextDoesNotName) {
  Sample s;
  s.count = 10;
  s.name = "mine";
  // Reads into an existing object instead of a fresh one, so name stays "mine" where FromJson
  // would have given "default".
  ASSERT_TRUE(Json::FromJsonOverwrite(R"({"count":11})", s));
  EXPECT_EQ(s.count, 11);
  EXPECT_EQ(s.name, "mine");
}

// Strings are scanned several bytes at a time: a character that needs escaping or checking must
// be found wherever it falls, at the start, inside or at the tail of a scanned block.
TEST(RecordJson, EscapesWhateverNeedsItWhereverItFallsInAString) {
  struct Special {
    std::string raw;
    std::string written;  // inside the quotes
    std::string readBack;
  };
  // Only \xFF reads back as something else, since the writer has already replaced it. The two-byte
  // character must pass through unescaped, and \x1f is the last control code that needs an escape.
  const Special specials[] = {{"\"", "\\\"", "\""},
                              {"\\", "\\\\", "\\"},
                              {"\n", "\\n", "\n"},
                              {"\x01", "\\u0001", "\x01"},
                              {"\x1f", "\\u001f", "\x1f"},
                              {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
                              {"\xFF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"}};
  const std::string plain = "abcdefghijklmnopqrstuvwx";  // three blocks of eight
  for (const Special& sp : specials) {
    // Runs to plain.size() inclusive, so the last round puts the character after the final letter:
    // 25 positions, covering each offset within a block of eight.
    for (size_t at = 0; at <= plain.size(); ++at) {
      // At position 7 the two bytes of \xC3\xA9 land at offsets 7 and 8, on either side of a block
      // boundary counted from the start of the string.
      Inner in{1, plain.substr(0, at) + sp.raw + plain.substr(at)};
      const std::string text = Json::ToJson(in);
      EXPECT_EQ(text, "{\"id\":1,\"word\":\"" + plain.substr(0, at) + sp.written + plain.substr(at) + "\"}")
          << "at " << at;
      auto back = Json::FromJson<Inner>(text);
      ASSERT_TRUE(back.has_value()) << text;
      EXPECT_EQ(back->word, plain.substr(0, at) + sp.readBack + plain.substr(at)) << "at " << at;
    }
  }
}

// Keys are matched to field names a machine word at a time: a key that differs from a name in
// any one byte, or only in length, is an unknown key, whatever the name's length.
struct Lengths {
  // The lengths 1, 3, 4, 7, 8, 9, 16, 17, 24 and 25 sit at and around the edges of four- and
  // eight-byte words. Each name is also the start of the next, so comparing too few bytes would
  // confuse them.
  int a = 0;
  int abc = 0;
  int abcd = 0;
  int abcdefg = 0;
  int abcdefgh = 0;
  int abcdefghi = 0;
  int abcdefghijklmnop = 0;
  int abcdefghijklmnopq = 0;
  int abcdefghijklmnopqrstuvwx = 0;
  int abcdefghijklmnopqrstuvwxy = 0;
  ADV_FIELDS(Lengths, a, abc, abcd, abcdefg, abcdefgh, abcdefghi, abcdefghijklmnop, abcdefghijklmnopq,
             abcdefghijklmnopqrstuvwx, abcdefghijklmnopqrstuvwxy)
};

TEST(RecordJson, AKeyMatchesAFieldOnlyWhenEveryByteAndTheLengthAgree) {
  // Index i ties this list to the array in valueOf, so both must keep the same order and count.
  const std::vector<std::string> names = {"a",
                                          "abc",
                                          "abcd",
                                          "abcdefg",
                                          "abcdefgh",
                                          "abcdefghi",
                                          "abcdefghijklmnop",
                                          "abcdefghijklmnopq",
                                          "abcdefghijklmnopqrstuvwx",
                                          "abcdefghijklmnopqrstuvwxy"};
  auto valueOf = [](const Lengths& l, size_t i) {
    const int v[] = {l.a,
                     l.abc,
                     l.abcd,
                     l.abcdefg,
                     l.abcdefgh,
                     l.abcdefghi,
                     l.abcdefghijklmnop,
                     l.abcdefghijklmnopq,
                     l.abcdefghijklmnopqrstuvwx,
                     l.abcdefghijklmnopqrstuvwxy};
    return v[i];
  };
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // Collects keys that almost match: each byte replaced in turn, one letter added and one
    // removed. No name holds a capital Z or a lower-case z, so the first two kinds are never real
    // fields.
    std::vector<std::string> near;
    for (size_t at = 0; at < name.size(); ++at) {
      std::string k = name;
      k[at] = 'Z';
      near.push_back(k);
    }
    near.push_back(name + "z");
    // Dropping the last letter can produce another real name, as "abcd" gives "abc"; for "a" it
    // gives an empty key.
    near.push_back(name.substr(0, name.size() - 1));
    for (const std::string& k : near) {
      auto l = Json::FromJson<Lengths>("{\"" + k + "\":7}");
      ASSERT_TRUE(l.has_value());
      for (size_t j = 0; j < names.size(); ++j) {
        // Skips the field the key truly names, such as "abc" shortened from "abcd"; the remaining
        // fields must still be 0.
        if (names[j] != k) {
          EXPECT_EQ(valueOf(*l, j), 0) << "key " << k << " read into " << names[j];
        }
      }
    }
    // Preceded by a field that is not the expected next one, and followed by another key.
    auto l = Json::FromJson<Lengths>("{\"abcdefghi\":1,\"" + name + "\":9,\"x\":3}");
    ASSERT_TRUE(l.has_value());
    // When name is "abcdefghi" the key occurs twice, and 9 is expected because the later value
    // wins.
    EXPECT_EQ(valueOf(*l, i), 9) << name;
  }
}
