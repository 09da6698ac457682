/*
 * Reads the source folder's JSON files into a ContentSource and collects a message for each
 * problem instead of stopping at the first. ParseFile reads and parses a file, Obj takes the
 * members of one JSON object by name with type and range checks, and Reader turns them into packs,
 * questions, missions and promotions. The catalogue's headers come first, because the pack files
 * to open and the ids that other records refer to are known from them. Checks that need both
 * headers and questions wait until both are in.
 */
#include "InputFiles.h"
#include "SourceModel.h"
#include "content/SignedCatalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "framework/json/Value.h"
#include "packs/PackHeaderData.h"

namespace pellumo::content {

namespace fs = std::filesystem;
namespace Json = ADVFramework::Json;

namespace {

constexpr size_t kMaxWordLetters = 10;  // the keyboard's row

// How an absent member is treated: Required makes Missing report it, Optional lets it pass
// silently.
enum class Need { Optional, Required };

// One object of a source file: its members are taken by name, and what is left over is
// reported, so a misspelt key does not pass as a missing optional one.
class Obj {
 public:
  // Keeps references to `file` and `errors`, so both must outlive the object. A value that is not
  // an object is reported here, once; callers then test Ok() and leave, since each required member
  // would otherwise be reported as missing too.
  Obj(const Json::Value& v, const std::string& file, std::string path, std::vector<std::string>& errors)
      : v_(v), file_(file), path_(std::move(path)), errors_(errors) {
    ok_ = v.IsObject();
    if (!ok_) Error(path_.empty() ? "(top level)" : path_, "expected an object");
  }
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }
  // A member's full place in the file: "version" at the top level, "packs[2].id" inside an object
  // whose path is "packs[2]".
  std::string Field(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
  }
  void Error(const std::string& field, const std::string& what) const {
    errors_.push_back(file_ + ": " + field + ": " + what);
  }

  // Marks the key as known before anyone looks at its value, so a member of the wrong type is not
  // reported a second time by Finish as an unknown field. Members must be read through here for
  // that reason.
  Json::Value Take(std::string_view key) {
    used_.insert(std::string(key));
    return ok_ ? v_[key] : Json::Value{};
  }
  // True means there is nothing to read, whether or not that was reported. A member written as
  // null counts as absent.
  bool Missing(std::string_view key, const Json::Value& m, Need need) const {
    if (!m.IsNull()) return false;
    if (need == Need::Required) Error(Field(key), "missing");
    return true;
  }

  // No value means either an absent text or one already reported, so a caller can simply keep its
  // default. An empty text is an error unless `allowEmpty` is set, which callers do when they
  // accept it (androidVersion) or report it in their own words (answer, picture).
  std::optional<std::string> String(std::string_view key, Need need, bool allowEmpty = false) {
    Json::Value m = Take(key);
    if (Missing(key, m, need)) return std::nullopt;
    std::string_view s;
    if (!m.GetString(s)) {
      Error(Field(key), "expected a text");
      return std::nullopt;
    }
    if (s.empty() && !allowEmpty) {
      Error(Field(key), "empty");
      return std::nullopt;
    }
    return std::string(s);
  }

  std::optional<int64_t> Integer(std::string_view key, Need need, int64_t min, int64_t max) {
    Json::Value m = Take(key);
    if (Missing(key, m, need)) return std::nullopt;
    return IntegerValue(m, Field(key), min, max);
  }
  // Separate from Integer so that list elements, which have no key of their own, get the same
  // checks, as in `shipped` and `children`. Both ends of the range are allowed. Callers that cast
  // the result to int rely on the range they pass here to keep the value within int.
  std::optional<int64_t> IntegerValue(const Json::Value& m, const std::string& field, int64_t min, int64_t max) const {
    int64_t i = 0;
    if (m.GetType() != Json::Value::Type::Int || !m.GetInt64(i)) {
      Error(field, "expected a whole number");
      return std::nullopt;
    }
    if (i < min || i > max) {
      Error(field, std::to_string(i) + " is outside " + std::to_string(min) + " to " + std::to_string(max));
      return std::nullopt;
    }
    return i;
  }

  // Takes no Need: an absent member is never an error and leaves the caller's default.
  std::optional<bool> Bool(std::string_view key) {
    Json::Value m = Take(key);
    if (m.IsNull()) return std::nullopt;
    bool b = false;
    if (!m.GetBool(b)) {
      Error(Field(key), "expected true or false");
      return std::nullopt;
    }
    return b;
  }

  // The elements of an array member; absent and optional gives none.
  std::vector<Json::Value> Array(std::string_view key, Need need) {
    std::vector<Json::Value> out;
    Json::Value m = Take(key);
    // An empty result can mean an absent member, one that is not a list, or a list with nothing in
    // it. A caller that must tell these apart looks at the member again, as ReadPackFiles does for
    // "questions".
    if (Missing(key, m, need)) return out;
    Json::Value::Cursor c;
    if (!m.BeginArray(c)) {
      Error(Field(key), "expected a list");
      return out;
    }
    Json::Value e;
    while (m.NextElement(c, e)) out.push_back(e);
    return out;
  }

  // Reports the members nobody took.
  void Finish() const {
    // Call this only after the last Take, because a member taken later would be reported as
    // unknown. A value that is no object has been reported by the constructor and has no members
    // to go through.
    if (!ok_) return;
    Json::Value::Cursor c;
    std::string_view key;
    Json::Value member;
    v_.BeginObject(c);
    while (v_.NextMember(c, key, member))
      if (!used_.count(std::string(key))) Error(Field(key), "unknown field");
  }

 private:
  Json::Value v_;
  const std::string& file_;
  std::string path_;
  std::vector<std::string>& errors_;
  std::set<std::string> used_;
  bool ok_ = false;
};

// Places in messages count from 0, so the first pack is "packs[0]".
std::string Index(const std::string& field, size_t i) { return field + "[" + std::to_string(i) + "]"; }

// Where `text` stops being JSON, as "LINE:COLUMN: not JSON: what": the character at which
// nlohmann's parser gave up (1-based; the column counted in characters, not bytes); empty when
// that parser reads it.
std::string SyntaxErrorAt(const std::string& text) {
  try {
    const auto parsed = nlohmann::json::parse(text);
    (void)parsed;
    return {};
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte counts from 1 and is one past the end when the text stopped too early.
    const size_t at = std::min(e.byte == 0 ? 0 : e.byte - 1, text.size());
    // The search starts just before `at`, so a newline that is itself the failing character still
    // belongs to the line it ends. With `at` 0 the subtraction would wrap round and find the last
    // newline of the whole text, hence the test.
    const size_t lineEnd = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const size_t from = lineEnd == std::string::npos ? 0 : lineEnd + 1;
    // Worked through: in an ASCII text whose first newline is at index 1, an e.byte of 9 gives
    // `at` 8 and `from` 2. One newline lies before `from`, so the line is 2, and the six
    // characters from index 2 to 7 make the column 7.
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(from), '\n'));
    size_t column = 1;
    for (size_t i = from; i < at; ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;  // not a UTF-8 continuation byte
    // "[json.exception.parse_error.101] parse error at line 1, column 7: syntax error ...": the
    // part after the place.
    std::string what = e.what();
    const size_t place = what.find("column ");
    const size_t colon = place == std::string::npos ? place : what.find(": ", place);
    // When the message does not have the expected form, it is kept whole rather than cut at a
    // wrong place.
    if (colon != std::string::npos) what = what.substr(colon + 2);
    return std::to_string(line) + ":" + std::to_string(column) + ": not JSON: " + what;
  }
}

// Parsed file, or nothing (with a message) when it cannot be read or is not JSON.
std::optional<Json::Document> ParseFile(const fs::path& path, const std::string& name,
                                        std::vector<std::string>& errors) {
  std::string text, why;
  switch (ReadInputFile(path, kMaxSourceFileBytes, &text, &why)) {
    case InputStatus::Ok:
      break;
    case InputStatus::Missing:
      errors.push_back(name + ": cannot be read (no such file)");
      return std::nullopt;
    case InputStatus::Refused:
      errors.push_back(name + ": " + why);
      return std::nullopt;
  }
  Json::Document doc;
  if (!doc.Parse(text, &why)) {
    // The game's parser says what, not where; the place comes from a second reading.
    const std::string at = SyntaxErrorAt(text);
    // `at` begins with the line and column, so a bare colon joins it to the name:
    // "catalogue.json:2:7: not JSON: ...". If nlohmann's parser accepts the text, `at` is empty
    // and the first parser's reason is given without a place.
    errors.push_back(name + (at.empty() ? ": not JSON: " + why : ":" + at));
    return std::nullopt;
  }
  return doc;
}

// The character at `s[i]` for a message, with its code point ("é" U+00E9).
std::string DescribeChar(const std::string& s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  // The first byte's high bits give the length of the UTF-8 sequence; a byte that cannot start one
  // counts as a single character. For "é", bytes C3 A9, the length is 2, the first byte leaves
  // 0x03, and adding six bits of the second gives (0x03 << 6) | 0x29 = 0xE9.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text is shown by its first byte alone, so the loop below
  // does not read past the end.
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  return "'" + s.substr(i, len) + "' (" + code + ")";
}

// "; use upper case: \"HOT DOG\"" when `text` has lower-case letters a-z, for the message.
std::string UpperCaseHint(const std::string& text) {
  // Only a-z is raised. Bytes of other letters stay as they are, so the hint for an answer with
  // "é" still shows that "é", which the message before it names as not allowed.
  if (std::none_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return {};
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return "; use upper case: \"" + upper + "\"";
}

// What is wrong with an answer; empty when nothing is.
std::string AnswerProblem(const std::string& a) {
  auto isLetterOrDigit = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  // This test has to come first: it also catches the empty answer, for which front() and back()
  // further down would be undefined.
  if (std::none_of(a.begin(), a.end(), isLetterOrDigit)) return "no letter or digit";
  for (size_t i = 0; i < a.size(); ++i)
    if (!isLetterOrDigit(a[i]) && a[i] != ' ')
      return DescribeChar(a, i) + " is not allowed: answers hold only A-Z, 0-9 and spaces" + UpperCaseHint(a);
  if (a.front() == ' ' || a.back() == ' ' || a.find("  ") != std::string::npos)
    return "spaces go only between words, one at a time";
  std::istringstream words(a);
  std::string w;
  // Digits count towards the length like letters. A word of 10 passes and one of 11 is refused;
  // the number of words is not limited here.
  while (words >> w)
    if (w.size() > kMaxWordLetters)
      return "the word " + w + " has " + std::to_string(w.size()) + " letters; a keyboard row holds " +
             std::to_string(kMaxWordLetters);
  return {};
}

// Stricter than an answer: a space is refused as well. An empty text has no problem here, but the
// caller's String has already reported it as empty.
std::string DecoysProblem(const std::string& d) {
  for (size_t i = 0; i < d.size(); ++i) {
    char c = d[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
      return DescribeChar(d, i) + " is not allowed: decoys are A-Z and 0-9" + UpperCaseHint(d);
  }
  return {};
}

// Tells a preview that names a question's picture from one that is an emoji or an image file. The
// characters are the ones PictureName yields for a valid answer: "hot_dog" passes, while "dog.png"
// fails on its dot and an emoji on its bytes above ASCII.
bool IsPictureName(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Reads one source folder, once. It keeps references to the folder, the picture check, the output
// and the error list, so all four must outlive it. Most records with a faulty field are still
// stored, so that later checks can go on and one run reports more than the first mistake; that is
// why `out_` counts for nothing unless `errors_` is empty.
class Reader {
 public:
  Reader(const fs::path& folder, const PictureCheck& check, ContentSource& out, std::vector<std::string>& errors)
      : folder_(folder), check_(check), out_(out), errors_(errors) {}

  // The order matters. ReadCatalogue fills out_.packs, ReadPackFiles opens one file for each of
  // those packs, and CheckCatalogue compares the two. Missions and promotions come last because
  // they look up pack ids. Their two files are optional: an absent one is passed over without a
  // message.
  void Run() {
    const std::string catalogueName = Name("catalogue.json");
    if (auto doc = ParseFile(folder_ / "catalogue.json", catalogueName, errors_)) ReadCatalogue(*doc, catalogueName);
    ReadPackFiles();
    CheckCatalogue(catalogueName);
    if (fs::exists(folder_ / "dailyMissions.json")) {
      const std::string name = Name("dailyMissions.json");
      if (auto doc = ParseFile(folder_ / "dailyMissions.json", name, errors_)) ReadMissions(*doc, name);
    }
    if (fs::exists(folder_ / "promos.json")) {
      const std::string name = Name("promos.json");
      if (auto doc = ParseFile(folder_ / "promos.json", name, errors_)) ReadPromos(*doc, name);
    }
  }

 private:
  // Files are named as the folder was given, so messages point where the author looks.
  std::string Name(const fs::path& rel) const { return (folder_ / rel).string(); }

  void Picture(const Obj& o, const std::string& field, const std::string& emoji) const {
    std::string problem = check_(emoji);
    if (!problem.empty()) o.Error(field, problem);
  }
  // The text comes back even when the picture check failed, since the problem is already recorded
  // and the record is still filled in.
  std::optional<std::string> Emoji(Obj& o, std::string_view key) {
    auto e = o.String(key, Need::Required);
    if (e) Picture(o, o.Field(key), *e);
    return e;
  }

  void ReadCatalogue(const Json::Document& doc, const std::string& file) {
    Obj top(doc.Root(), file, "", errors_);
    if (!top.Ok()) return;
    // Set as soon as the top level is an object. Without it, a catalogue that failed to parse
    // would make ReadPackFiles report every pack file as unlisted.
    catalogueRead_ = true;
    if (auto v = top.String("version", Need::Required)) {
      // The game compares content versions as numbers: an older one is refused.
      if (!SignedCatalogue::ContentVersion(*v) || *SignedCatalogue::ContentVersion(*v) == 0)
        top.Error(top.Field("version"), "expected a whole number from 1 (the content version)");
      else out_.version = *v;
    }
    if (auto v = top.String("androidVersion", Need::Optional, true)) out_.androidVersion = *v;
    auto packs = top.Array("packs", Need::Required);
    for (size_t i = 0; i < packs.size(); ++i) ReadPackHeader(packs[i], file, Index("packs", i));
    auto shipped = top.Array("shipped", Need::Required);
    for (size_t i = 0; i < shipped.size(); ++i)
      if (auto id = top.IntegerValue(shipped[i], Index("shipped", i), 1, INT64_MAX)) out_.shipped.push_back(*id);
    top.Finish();
  }

  // Reads the whole header before deciding whether to keep it. A pack enters out_.packs only with
  // a readable id that no earlier pack has; faults in other fields do not keep it out, so its
  // questions are still read and checked.
  void ReadPackHeader(const Json::Value& v, const std::string& file, const std::string& path) {
    Obj o(v, file, path, errors_);
    if (!o.Ok()) return;
    SourcePack p;
    bool idOk = false;
    if (auto id = o.Integer("id", Need::Required, 1, INT64_MAX)) {
      p.id = *id;
      idOk = true;
      mentioned_.insert(*id);
    }
    if (auto v2 = o.String("name", Need::Required)) p.name = *v2;
    // Flags are read before the price, because the price is checked against the Free flag. Naming
    // a flag twice changes nothing, as the bits are combined with OR.
    auto flags = o.Array("flags", Need::Optional);
    for (size_t i = 0; i < flags.size(); ++i) {
      static const std::map<std::string, PackFlags, std::less<>> names = {{"popular", PackFlags::Popular},
                                                                          {"new", PackFlags::New},
                                                                          {"free", PackFlags::Free},
                                                                          {"initial", PackFlags::InitialPack}};
      std::string_view s;
      // The std::less<> of the map lets a string_view be looked up without building a string. An
      // element that is not a text takes names.end() and so gets the same message as an unknown
      // word.
      auto it = flags[i].GetString(s) ? names.find(s) : names.end();
      if (it == names.end()) o.Error(Index(o.Field("flags"), i), "expected one of new, popular, free, initial");
      else p.flags |= static_cast<int>(it->second);
    }
    if (auto c = o.String("currency", Need::Required)) {
      static const std::map<std::string, PackCurrency, std::less<>> names = {{"coin", PackCurrency::Coin},
                                                                             {"video", PackCurrency::Video},
                                                                             {"share", PackCurrency::Share},
                                                                             {"invite", PackCurrency::Invite}};
      auto it = names.find(*c);
      if (it == names.end()) o.Error(o.Field("currency"), "expected one of coin, video, share, invite");
      else p.currency = static_cast<int>(it->second);
    }
    if (auto price = o.Integer("price", Need::Required, 0, 1'000'000)) {
      p.price = static_cast<int>(*price);
      if ((p.flags & static_cast<int>(PackFlags::Free)) && p.price != 0)
        o.Error(o.Field("price"), "a free pack costs 0");
    }
    if (auto book = o.Integer("book", Need::Required, 1, 1000)) p.book = static_cast<int>(*book);
    if (auto icon = Emoji(o, "icon")) p.icon = *icon;
    auto previews = o.Array("previews", Need::Required);
    if (!previews.empty() && (previews.size() < 2 || previews.size() > 4))
      o.Error(o.Field("previews"), std::to_string(previews.size()) + " pictures; a pack shows 2 to 4");
    for (size_t i = 0; i < previews.size(); ++i) {
      std::string_view s;
      if (!previews[i].GetString(s) || s.empty()) {
        o.Error(Index(o.Field("previews"), i), "expected an emoji or a question picture name");
        continue;
      }
      // The view is copied into the pack, and the copy decides what happens next: "hot_dog" is
      // left for CheckCatalogue to look up among the questions, while "pictures/dog.png" is
      // checked as a picture at once.
      p.previews.emplace_back(s);
      // Question picture names are checked once the pack's questions are known.
      if (!IsPictureName(p.previews.back())) Picture(o, Index(o.Field("previews"), i), p.previews.back());
    }
    auto children = o.Array("children", Need::Optional);
    for (size_t i = 0; i < children.size(); ++i)
      if (auto id = o.IntegerValue(children[i], Index(o.Field("children"), i), 1, INT64_MAX)) p.children.push_back(*id);
    auto stickers = o.Array("stickers", Need::Optional);
    for (size_t i = 0; i < stickers.size(); ++i) {
      Obj s(stickers[i], file, Index(o.Field("stickers"), i), errors_);
      if (!s.Ok()) continue;
      SourceSticker st;
      if (auto id = s.Integer("id", Need::Required, 1, INT32_MAX)) st.id = static_cast<int>(*id);
      if (auto n = s.String("name", Need::Required)) st.name = *n;
      if (auto e = Emoji(s, "emoji")) st.emoji = *e;
      if (auto pos = s.Integer("position", Need::Required, INT32_MIN, INT32_MAX)) st.position = static_cast<int>(*pos);
      else st.position = -1;  // already reported; kept out of the range checks
      s.Finish();
      p.stickers.push_back(std::move(st));
    }
    // Comes before the id is judged, so misspelt keys are reported even for a header that is then
    // dropped.
    o.Finish();
    if (idOk) {
      auto dup = std::find_if(out_.packs.begin(), out_.packs.end(), [&](const SourcePack& q) { return q.id == p.id; });
      if (dup != out_.packs.end()) {
        o.Error(o.Field("id"),
                std::to_string(p.id) + " is already the id of " + headerPaths_[dup - out_.packs.begin()]);
        return;
      }
      p.file = Name(fs::path("packs") / (std::to_string(p.id) + ".json"));
      // out_.packs and headerPaths_ must grow together: the same index in both is the same pack,
      // and messages find a header's place that way. The index in the file would not do, as
      // dropped headers leave gaps. `p` is moved from here, so its file name is set before.
      out_.packs.push_back(std::move(p));
      headerPaths_.push_back(path);
    }
  }

  void ReadPackFiles() {
    // No pack may be added during this loop: `p` refers into the vector, and so does the file name
    // that each Obj keeps by reference.
    for (SourcePack& p : out_.packs) {
      auto doc = ParseFile(folder_ / "packs" / (std::to_string(p.id) + ".json"), p.file, errors_);
      // The pack stays in the list without questions, and CheckCatalogue then leaves out the
      // checks that need them.
      if (!doc) continue;
      Obj top(doc->Root(), p.file, "", errors_);
      if (!top.Ok()) continue;
      auto questions = top.Array("questions", Need::Required);
      // Array has already reported a missing member or one that is not a list, so only a list that
      // is really empty gets this message.
      if (questions.empty() && top.Take("questions").IsArray())
        top.Error("questions", "none; a pack needs one at least");
      // Each maps a text to the index of the first question that used it, which the message about
      // a repeat then names. Both start afresh for each pack, so two packs may share an answer or
      // a picture.
      std::map<std::string, size_t> answers, pictures;
      for (size_t i = 0; i < questions.size(); ++i) {
        Obj q(questions[i], p.file, Index("questions", i), errors_);
        if (!q.Ok()) continue;
        SourceQuestion sq;
        if (auto a = q.String("answer", Need::Required, true)) {
          sq.answer = *a;
          std::string problem = AnswerProblem(sq.answer);
          if (!problem.empty()) q.Error(q.Field("answer"), problem);
          else if (auto [it, fresh] = answers.emplace(sq.answer, i); !fresh)
            q.Error(q.Field("answer"), sq.answer + " is already the answer of " + Index("questions", it->second));
        }
        // The picture is checked only when its text is new in this pack, so a repeat gives one
        // message and is not decoded again.
        if (auto pic = q.String("picture", Need::Required, true)) {
          sq.picture = *pic;
          if (sq.picture.empty()) q.Error(q.Field("picture"), "empty: give an emoji or an image file");
          else if (auto [it, fresh] = pictures.emplace(sq.picture, i); !fresh)
            q.Error(q.Field("picture"), "the same picture as " + Index("questions", it->second));
          else Picture(q, q.Field("picture"), sq.picture);
        }
        if (auto easy = q.Bool("isEasy")) sq.isEasy = *easy;
        // Decoys that are left out stay empty, which makes QuestionsOf generate them.
        if (auto d = q.String("decoys", Need::Optional)) {
          std::string problem = DecoysProblem(*d);
          if (!problem.empty()) q.Error(q.Field("decoys"), problem);
          else sq.decoys = *d;
        }
        q.Finish();
        p.questions.push_back(std::move(sq));
      }
      top.Finish();
    }
    // A pack file the catalogue does not list would silently never be built.
    std::error_code ec;
    // With `ec`, a "packs" folder that cannot be opened gives no entries here instead of an
    // exception; each listed pack's file has by then been reported as unreadable.
    for (const auto& entry : fs::directory_iterator(folder_ / "packs", ec)) {
      if (entry.path().extension() != ".json") continue;
      const std::string stem = entry.path().stem().string();
      // The file name must be the id exactly as std::to_string writes it: for pack 7, "7.json" is
      // listed and "007.json" is reported.
      bool listed =
          std::any_of(mentioned_.begin(), mentioned_.end(), [&](int64_t id) { return std::to_string(id) == stem; });
      if (catalogueRead_ && !listed)
        errors_.push_back(Name(fs::path("packs") / entry.path().filename()) + ": catalogue.json lists no pack " + stem);
    }
  }

  // Holds the rules that one header cannot answer alone: those between packs, and those between a
  // header and its pack's questions. It also puts each pack's stickers in order of position, so it
  // changes out_ as well as checking it.
  void CheckCatalogue(const std::string& file) {
    // Declared outside the pack loop because a sticker id must be unique over the whole catalogue,
    // while a position need only be unique within its pack.
    std::map<int, std::string> stickerIds;
    for (size_t pi = 0; pi < out_.packs.size(); ++pi) {
      SourcePack& p = out_.packs[pi];
      const std::string& path = headerPaths_[pi];
      auto error = [&](const std::string& field, const std::string& what) {
        errors_.push_back(file + ": " + path + "." + field + ": " + what);
      };
      const int count = static_cast<int>(p.questions.size());
      // No questions means that the pack's file could not be used or listed none, which has been
      // reported. Comparing stickers and previews with nothing would only add messages that follow
      // from that one.
      const bool questionsRead = count > 0;
      if (questionsRead && static_cast<int>(p.stickers.size()) > count)
        error("stickers", std::to_string(p.stickers.size()) + " stickers but " + p.file + " has only " +
                              std::to_string(count) + " questions to award them at");
      std::map<int, size_t> positions;
      for (size_t si = 0; si < p.stickers.size(); ++si) {
        const SourceSticker& s = p.stickers[si];
        const std::string field = Index("stickers", si);
        // An id still at 0 could not be read. Entering it in the map would call the second such
        // sticker a duplicate of the first.
        if (s.id > 0) {
          auto [it, fresh] = stickerIds.emplace(s.id, path + "." + field);
          if (!fresh) error(field + ".id", std::to_string(s.id) + " is already the id of " + it->second);
        }
        if (s.position == -1 || !questionsRead) continue;
        if (s.position < 1 || s.position > count) {
          error(field + ".position", std::to_string(s.position) + " is not a question of " + p.file + " (1 to " +
                                         std::to_string(count) + ")");
        } else if (auto [it, fresh] = positions.emplace(s.position, si); !fresh) {
          error(field + ".position", std::to_string(s.position) + " is also the position of " +
                                         Index("stickers", it->second) + "; one sticker per question");
        }
      }
      // Sorted only after the loop above, whose messages name stickers by their index in the
      // unsorted list. CatalogueOf later writes them in this order.
      std::stable_sort(p.stickers.begin(), p.stickers.end(),
                       [](const SourceSticker& a, const SourceSticker& b) { return a.position < b.position; });
      if (questionsRead) {
        for (size_t i = 0; i < p.previews.size(); ++i) {
          if (!IsPictureName(p.previews[i])) continue;
          // PreviewPicture matches by the same name, so a preview found here is given that
          // question's picture there.
          bool found = std::any_of(p.questions.begin(), p.questions.end(),
                                   [&](const SourceQuestion& q) { return PictureName(q.answer) == p.previews[i]; });
          if (!found) error(Index("previews", i), "'" + p.previews[i] + "' is no question picture of " + p.file);
        }
      }
      std::set<int64_t> seen;
      for (size_t ci = 0; ci < p.children.size(); ++ci) {
        const int64_t c = p.children[ci];
        const std::string field = Index("children", ci);
        const SourcePack* child = Find(c);
        // The first rule that fails gives the message. The pack itself is tested first: as it
        // lists a child, it would otherwise be reported as a pack that contains packs.
        if (c == p.id) error(field, "a pack cannot contain itself");
        else if (!child) error(field, "no pack has the id " + std::to_string(c));
        else if (!child->children.empty())
          error(field, "pack " + std::to_string(c) + " contains packs itself; packs nest one level");
        else if (!seen.insert(c).second) error(field, "pack " + std::to_string(c) + " is listed twice");
      }
    }
    // Filled by the loop below and then used to check the initial packs, so that check has to
    // follow it. Only ids of known packs enter, each once.
    std::set<int64_t> shipped;
    for (size_t i = 0; i < out_.shipped.size(); ++i) {
      const int64_t id = out_.shipped[i];
      if (!Find(id))
        errors_.push_back(file + ": " + Index("shipped", i) + ": no pack has the id " + std::to_string(id));
      else if (!shipped.insert(id).second)
        errors_.push_back(file + ": " + Index("shipped", i) + ": pack " + std::to_string(id) + " is listed twice");
    }
    for (size_t pi = 0; pi < out_.packs.size(); ++pi) {
      const SourcePack& p = out_.packs[pi];
      // An initial pack is open at the first start, before anything could be downloaded.
      if ((p.flags & static_cast<int>(PackFlags::InitialPack)) && !shipped.count(p.id))
        errors_.push_back(file + ": " + headerPaths_[pi] + ".flags: pack " + std::to_string(p.id) +
                          " is initial but not in shipped");
    }
  }

  void ReadMissions(const Json::Document& doc, const std::string& file) {
    Obj top(doc.Root(), file, "", errors_);
    if (!top.Ok()) return;
    auto missions = top.Array("missions", Need::Required);
    // Ids and days are each unique over all missions, so one day cannot have two. emplace keeps
    // the first holder, and a third mission on the same day is therefore also told of the first.
    std::map<int64_t, size_t> ids, days;
    for (size_t i = 0; i < missions.size(); ++i) {
      Obj m(missions[i], file, Index("missions", i), errors_);
      if (!m.Ok()) continue;
      SourceMission sm;
      if (auto id = m.Integer("id", Need::Required, 1, INT32_MAX)) {
        sm.id = static_cast<int>(*id);
        if (auto [it, fresh] = ids.emplace(sm.id, i); !fresh)
          m.Error(m.Field("id"), std::to_string(sm.id) + " is already the id of " + Index("missions", it->second));
      }
      if (auto day = m.Integer("day", Need::Required, 1, 366)) {
        sm.day = static_cast<int>(*day);
        if (auto [it, fresh] = days.emplace(sm.day, i); !fresh)
          m.Error(m.Field("day"), "day " + std::to_string(sm.day) + " already has " + Index("missions", it->second));
      }
      if (auto coin = m.Integer("rewardCoin", Need::Required, 0, 1'000'000)) sm.rewardCoin = static_cast<int>(*coin);
      if (auto pack = m.Integer("pack", Need::Required, 1, INT64_MAX)) {
        sm.packId = *pack;
        // Such a mission would ask CatalogueOf to describe a bundle for a pack that does not
        // exist.
        if (!Find(sm.packId)) m.Error(m.Field("pack"), "no pack has the id " + std::to_string(sm.packId));
      }
      m.Finish();
      out_.missions.push_back(sm);
    }
    top.Finish();
  }

  void ReadPromos(const Json::Document& doc, const std::string& file) {
    Obj top(doc.Root(), file, "", errors_);
    if (!top.Ok()) return;
    auto promos = top.Array("promos", Need::Required);
    std::map<int64_t, size_t> ids;
    for (size_t i = 0; i < promos.size(); ++i) {
      Obj m(promos[i], file, Index("promos", i), errors_);
      if (!m.Ok()) continue;
      SourcePromo sp;
      if (auto id = m.Integer("id", Need::Required, 1, INT64_MAX)) {
        sp.id = *id;
        if (auto [it, fresh] = ids.emplace(sp.id, i); !fresh)
          m.Error(m.Field("id"), std::to_string(sp.id) + " is already the id of " + Index("promos", it->second));
      }
      if (auto n = m.String("name", Need::Required)) sp.name = *n;
      if (auto e = Emoji(m, "emoji")) sp.emoji = *e;
      // A pack promotion names its pack and price; another app's promotion its page and reward.
      if (auto pack = m.Integer("pack", Need::Optional, 1, INT64_MAX)) {
        sp.packId = *pack;
        if (!Find(sp.packId)) m.Error(m.Field("pack"), "no pack has the id " + std::to_string(sp.packId));
        // Taken only when a pack is given, so a price on another app's promotion is left for
        // Finish to report as an unknown field.
        if (auto price = m.Integer("price", Need::Required, 0, 1'000'000)) sp.price = static_cast<int>(*price);
      }
      // Integer accepts a pack id only from 1, so 0 means that none was read. For a pack promotion
      // the address and reward may be left out, but they are still checked when present.
      const Need page = sp.packId ? Need::Optional : Need::Required;
      if (auto u = m.String("url", page)) {
        sp.url = *u;
        if (sp.url.rfind("http://", 0) != 0 && sp.url.rfind("https://", 0) != 0)
          m.Error(m.Field("url"), "expected an http:// or https:// address");
      }
      if (auto coin = m.Integer("rewardCoin", page, 0, 1'000'000)) sp.rewardCoin = static_cast<int>(*coin);
      m.Finish();
      out_.promos.push_back(std::move(sp));
    }
    top.Finish();
  }

  // The pointer is into out_.packs and holds only while no pack is added, which is the case once
  // ReadCatalogue is done. Ids are unique there, so the first match is the only one; null means no
  // such pack.
  const SourcePack* Find(int64_t id) const {
    for (const auto& p : out_.packs)
      if (p.id == id) return &p;
    return nullptr;
  }

  const fs::path& folder_;
  const PictureCheck& check_;
  ContentSource& out_;
  std::vector<std::string>& errors_;
  std::vector<std::string> headerPaths_;  // "packs[i]" of each read pack, for messages
  std::set<int64_t> mentioned_;           // every id the catalogue gives, broken headers too
  bool catalogueRead_ = false;
};

}  // namespace

std::string PictureName(const std::string& answer) {
  std::string s = answer;
  // tolower is defined only for values of unsigned char and EOF, so a byte above 127 must not
  // reach it as a negative char. Digits stay as they are, and the length does not change.
  for (char& c : s) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void ReadSource(const fs::path& folder, const PictureCheck& checkPicture, ContentSource& out,
                std::vector<std::string>& errors) {
  Reader(folder, checkPicture, out, errors).Run();
}

}  // namespace pellumo::content
