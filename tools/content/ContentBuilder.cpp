#include "ContentBuilder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "FileOutput.h"
#include "InputFiles.h"
#include "PictureCache.h"
#include "Records.h"
#include "SourceModel.h"
#include "content/BootupData.h"
#include "content/ContentLimits.h"
#include "content/SignedCatalogue.h"
#include "framework/json/Record.h"
#include "packs/Pack.h"
#include "platform/Signature.h"
#include "platform/desktop/ZipBundleLoader.h"

namespace pellumo::content {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStopped = "stopped before the build was done; nothing written";

// The folders of OUT that the builder writes into and removes its stale files from.
constexpr const char* kOutputFolders[] = {
    "www", "www/bundles", "www/vexo", "www/vexo/android", "www/vexo/android/live", "streaming"};

struct BuiltBundle {
  std::string name;
  std::string zip;
  std::string manifest;
  int questions = 0;
};

std::string Count(int n, const std::string& what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// A step that cannot go on: why, and false.
bool Refuse(std::string* why, std::string what) {
  *why = std::move(what);
  return false;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : "\n") + l;
  return s;
}

class Builder {
 public:
  explicit Builder(const BuildOptions& o) : o_(o) {}

  bool Run(std::string* error, BuildSummary* summary) {
    const auto started = std::chrono::steady_clock::now();
    auto fail = [&](const std::string& what) {
      if (error) *error = what;
      return false;
    };
    std::string why;
    if (!CheckOptions(&why) || !ReadHeldCatalogue(&why)) return fail(why);
    if (Stopped()) return fail(kStopped);

    if (!painter_.Open(o_.source, o_.fontPath, &why)) return fail(why);
    const PictureCache cache(o_.useCache ? (o_.cacheDir.empty() ? o_.out / ".picture-cache" : o_.cacheDir) : fs::path(),
                             o_.fontPath);
    if (!ReadSourceWithPictures(cache, &why)) return fail(why);

    // Everything is made in memory first: a failure here leaves OUT as it was.
    std::vector<BuiltBundle> bundles;
    std::string version, catalogue;
    if (!MakeBundlesAndCatalogue(cache, &bundles, &version, &catalogue, &why)) return fail(why);

    BuildSummary s;
    int shippedFiles = 0;
    if (!WriteOutputs(bundles, catalogue, s, &shippedFiles, &why)) return fail(why);

    s.packs = static_cast<int>(src_.packs.size());
    for (const auto& p : src_.packs) {
      s.questions += static_cast<int>(p.questions.size());
      s.stickers += static_cast<int>(p.stickers.size());
    }
    s.promos = static_cast<int>(src_.promos.size());
    s.missions = static_cast<int>(src_.missions.size());
    s.bundles = static_cast<int>(bundles.size());
    s.contentVersion = version;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s", seconds);
    Progress("built " + Count(s.packs, "pack") + " (" + Count(s.questions, "question") + ", " +
             Count(s.stickers, "sticker") + "), " + Count(s.promos, "promotion") + ", " +
             Count(s.missions, "daily mission") + ": " + Count(s.bundles, "bundle") + ", " +
             Count(shippedFiles, "shipped file") + "; " + Count(s.filesWritten, "file") + " written, " +
             std::to_string(s.staleRemoved) + " stale removed; content version " + version + ", signed; in " + took);
    if (summary) *summary = s;
    return true;
  }

 private:
  // The base address, the picture sizes, the signing key, the source folder and OUT's own
  // folders; false with the first that is wrong.
  bool CheckOptions(std::string* why) {
    std::string baseUrl = o_.baseUrl;
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    if (baseUrl.rfind("http://", 0) != 0 && baseUrl.rfind("https://", 0) != 0)
      return Refuse(why, "--base-url: expected an http:// or https:// address, not '" + o_.baseUrl + "'");
    base_ = baseUrl;
    for (auto [what, size] : {std::pair{"picture size", o_.pictureSize},
                              {"icon size", o_.iconSize},
                              {"preview size", o_.previewSize},
                              {"sticker size", o_.stickerSize},
                              {"promotion size", o_.promoSize}})
      if (size < kMinPictureSize || size > kMaxPictureSize)
        return Refuse(why, std::string(what) + ": expected " + std::to_string(kMinPictureSize) + " to " +
                               std::to_string(kMaxPictureSize) + " pixels, not " + std::to_string(size));
    if (platform::PublicKeyOf(o_.signingKey).empty())
      return Refuse(why, "signing key: expected a secret key of 128 hexadecimal digits (--signing-key FILE)");
    std::error_code ec;
    if (fs::exists(o_.out, ec) && !fs::is_directory(o_.out, ec)) return Refuse(why, o_.out.string() + ": not a folder");
    if (!fs::is_directory(o_.source, ec)) return Refuse(why, o_.source.string() + ": no such source folder");
    // Files are removed from these folders: they must be OUT's own, not a link to a folder
    // holding files of someone else's.
    for (const char* sub : kOutputFolders) {
      const fs::path folder = o_.out / sub;
      const fs::file_status st = fs::symlink_status(folder, ec);
      if (fs::is_symlink(st))
        return Refuse(why, folder.string() + ": a link; the builder writes only into folders of OUT's own");
      if (fs::exists(st) && !fs::is_directory(st)) return Refuse(why, folder.string() + ": not a folder");
    }
    return true;
  }

  // The catalogue OUT holds sets the version floor; read first, so that nothing is drawn or
  // cached for a build that could not be written.
  bool ReadHeldCatalogue(std::string* why) {
    const fs::path heldCatalogue = o_.out / kCataloguePath;
    switch (ReadInputFile(heldCatalogue, ContentLimits::CATALOGUE_BYTES.value, &held_, why)) {
      case InputStatus::Ok:
      case InputStatus::Missing:
        return true;
      case InputStatus::Refused:
        *why = heldCatalogue.string() + ": " + *why;
        return false;
    }
    return true;
  }

  // A first look at the source finds the pictures it uses; they are checked and drawn
  // together (or taken from the cache) on several threads, then the source is read for good
  // with each picture's check already known. Content the game would refuse is not drawn at
  // all, only checked, so that the problems reported are the ones `check` reports.
  bool ReadSourceWithPictures(const PictureCache& cache, std::string* why) {
    {
      ContentSource first;
      std::vector<std::string> named, firstProblems;
      ReadSource(
          o_.source, [&](const std::string& e) { return named.push_back(e), std::string(); }, first, firstProblems);
      const bool draw = firstProblems.empty() && GameLimitProblems(first, o_.source, base_).empty();
      PreparePictures(cache, named, draw ? PictureUses(first) : std::vector<Use>{});
    }
    if (Stopped()) return Refuse(why, kStopped);
    std::vector<std::string> problems;
    auto problem = [&](const std::string& e) {
      auto it = problems_.find(e);
      return it != problems_.end() ? it->second : painter_.Problem(e);
    };
    ReadSource(o_.source, problem, src_, problems);
    if (!problems.empty()) return Refuse(why, Join(problems));
    if (auto refused = GameLimitProblems(src_, o_.source, base_); !refused.empty()) return Refuse(why, Join(refused));
    return true;
  }

  // Each pack's bundle, the icons' and the promotions', and the signed catalogue naming them
  // at a version above the one OUT holds.
  bool MakeBundlesAndCatalogue(const PictureCache& cache, std::vector<BuiltBundle>* bundles, std::string* version,
                               std::string* catalogue, std::string* why) {
    if (!TakePictures(cache, why)) return false;
    for (const SourcePack& p : src_.packs) {
      if (Stopped()) return Refuse(why, kStopped);
      BuiltBundle b;
      if (!MakePackBundle(p, b, why)) return Refuse(why, p.file + ": " + *why);
      Progress("pack " + std::to_string(p.id) + " " + p.name + ": " + std::to_string(b.questions) + " questions");
      bundles->push_back(std::move(b));
    }
    BuiltBundle icons, promos;
    if (!MakeIconsBundle(icons, why) || !MakePromosBundle(promos, why)) return false;
    bundles->push_back(std::move(icons));
    bundles->push_back(std::move(promos));
    *version = src_.version;
    const std::string body = RisingCatalogue(*bundles, version);
    *catalogue = SignedCatalogue::Sign(body, o_.signingKey);
    // The game's own measure of what is about to be served, as a last word.
    if (std::string refused = ContentLimits::CheckCatalogueSize(catalogue->size()); !refused.empty())
      return Refuse(why, (o_.source / "catalogue.json").string() + ": " + refused);
    if (Stopped()) return Refuse(why, kStopped);
    return true;
  }

  // Bundles before the catalogue that names them, so the served catalogue never points at a
  // bundle that is not there yet; the shipped ones and the catalogue in the streaming folder
  // too; then the stale files of both go.
  bool WriteOutputs(const std::vector<BuiltBundle>& bundles, const std::string& catalogue, BuildSummary& s,
                    int* shippedFiles, std::string* why) {
    std::set<std::string> servedNames;
    const std::vector<std::string> shippedList = ShippedFileNames(src_.shipped);
    const std::set<std::string> shippedNames(shippedList.begin(), shippedList.end());
    *shippedFiles = static_cast<int>(shippedNames.size());
    const fs::path served = o_.out / kBundlesDir, shipped = o_.out / kStreamingDir;
    for (const BuiltBundle& b : bundles) {
      const std::string manifestName = b.name + ".manifest";
      servedNames.insert(b.name), servedNames.insert(manifestName);
      if (!Write(served / b.name, b.zip, s, why) || !Write(served / manifestName, b.manifest, s, why)) return false;
      if (shippedNames.count(b.name)) {
        if (!Write(shipped / b.name, b.zip, s, why) || !Write(shipped / manifestName, b.manifest, s, why)) return false;
      }
    }
    if (!Write(shipped / kShippedCatalogueName, catalogue, s, why) ||
        !Write(o_.out / kCataloguePath, catalogue, s, why))
      return false;
    why->clear();
    s.staleRemoved =
        RemoveStaleOutputs(served, servedNames, false, why) + RemoveStaleOutputs(shipped, shippedNames, true, why);
    return why->empty();
  }

  void Progress(const std::string& line) const {
    if (o_.progress) o_.progress(line);
  }
  bool Stopped() const { return o_.stop && o_.stop(); }

  bool Write(const fs::path& path, const std::string& bytes, BuildSummary& s, std::string* why) {
    WriteResult r = WriteFileAtomically(path, bytes, why);
    if (r == WriteResult::Written) ++s.filesWritten;
    return r != WriteResult::Failed;
  }

  // A picture as a bundle uses it: what the author wrote (an emoji or an image file) and the
  // side it is built at.
  using Use = std::pair<std::string, int>;

  // Every distinct picture the bundles of `src` draw, in the order they first use them.
  std::vector<Use> PictureUses(const ContentSource& src) const {
    std::vector<Use> all;
    std::set<Use> seen;
    auto add = [&](const std::string& text, int size) {
      if (seen.insert({text, size}).second) all.push_back({text, size});
    };
    for (const SourcePack& p : src.packs)
      for (const SourceQuestion& q : p.questions) add(q.picture, o_.pictureSize);
    for (const SourcePack& p : src.packs) {
      add(p.icon, o_.iconSize);
      for (const std::string& preview : p.previews) add(PreviewPicture(p, preview), o_.previewSize);
      for (const SourceSticker& s : p.stickers) add(s.emoji, o_.stickerSize);
    }
    for (const SourcePromo& p : src.promos) add(p.emoji, o_.promoSize);
    return all;
  }

  struct Prepared {
    std::string identity;  // what the cache knows it by; empty: not cached
    std::string problem;   // why the text cannot be a picture; empty when it can
    std::string png;       // the picture, when it has no problem and was drawn
    std::string error;     // why drawing failed
    bool drawn = false;    // by this build: to be kept in the cache once the source proves good
  };

  // Each picture once at each size it is used at: one in the cache was drawn from these very
  // inputs (the emoji or the file's bytes, the size, the font, the libraries), so its text
  // passed its check then and its picture is taken; any other is checked and drawn. The texts
  // that no bundle draws (a source with problems) are only checked. The work is spread over
  // threads with a painter each (a font is not to be shared between threads, nor a decoded
  // file). Drawing is deterministic, so neither the cache nor the threads change a byte.
  void PreparePictures(const PictureCache& cache, const std::vector<std::string>& named, const std::vector<Use>& uses) {
    std::vector<Use> todo;
    std::set<std::string> answered;  // texts whose check is known or will be
    for (const Use& u : uses) {
      if (prepared_.count(u)) continue;
      Prepared& p = prepared_[u];
      p.identity = painter_.Identity(u.first);
      if (cache.Find(p.identity, u.second, p.png)) problems_.emplace(u.first, "");
      else todo.push_back(u);
      answered.insert(u.first);
    }
    for (const std::string& text : named)
      if (answered.insert(text).second) todo.push_back({text, 0});  // a check only
    if (todo.empty()) return;
    const unsigned cores = o_.threads ? o_.threads : std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>({cores, todo.size(), 16});
    std::vector<std::unique_ptr<PicturePainter>> painters;
    for (size_t t = 1; t < threads; ++t) {
      auto p = std::make_unique<PicturePainter>();
      std::string ignored;
      if (p->Open(o_.source, o_.fontPath, &ignored)) painters.push_back(std::move(p));
    }
    // The map is not changed while the threads run: each writes only its own entries.
    std::vector<Prepared> results(todo.size());
    std::atomic<size_t> next{0};
    auto work = [&](PicturePainter& painter) {
      for (size_t k; (k = next.fetch_add(1)) < todo.size();) {
        if (Stopped()) return;  // what is left undrawn is never used: the build ends stopped
        Prepared& p = results[k];
        p.problem = painter.Problem(todo[k].first);
        if (!p.problem.empty() || todo[k].second == 0) continue;
        p.drawn = painter.RenderPng(todo[k].first, todo[k].second, p.png, &p.error);
        if (!p.drawn) p.png.clear();
      }
    };
    std::vector<std::thread> pool;
    pool.reserve(painters.size());
    for (auto& p : painters) pool.emplace_back(work, std::ref(*p));
    work(painter_);
    for (auto& t : pool) t.join();
    for (size_t k = 0; k < todo.size(); ++k) {
      problems_.emplace(todo[k].first, results[k].problem);
      if (todo[k].second == 0) continue;
      Prepared& p = prepared_.at(todo[k]);
      results[k].identity = std::move(p.identity);
      p = std::move(results[k]);
    }
  }

  // The pictures of the source as read, in the order the bundles use them; a failure is
  // reported for the first picture in that order, as drawing them one by one would. Pictures
  // drawn by this build go into the cache now that the source is known to be good (a refused
  // source writes nothing).
  bool TakePictures(const PictureCache& cache, std::string* why) {
    for (const Use& u : PictureUses(src_)) {
      auto it = prepared_.find(u);
      if (it == prepared_.end() || (it->second.png.empty() && it->second.error.empty())) continue;  // drawn when used
      if (it->second.png.empty()) {
        *why = "'" + u.first + "': " + it->second.error;
        return false;
      }
      if (it->second.drawn) cache.Store(it->second.identity, u.second, it->second.png);
      pictures_.emplace(u, std::move(it->second.png));
    }
    return true;
  }

  // Drawn by PreparePictures; one drawing per distinct picture and size, as icons and
  // stickers often repeat each other.
  bool Picture(const std::string& text, int size, std::string& png, std::string* why) {
    auto it = pictures_.find({text, size});
    if (it == pictures_.end()) {
      std::string bytes;
      if (!painter_.RenderPng(text, size, bytes, why)) {
        *why = "'" + text + "': " + *why;
        return false;
      }
      it = pictures_.emplace(Use{text, size}, std::move(bytes)).first;
    }
    png = it->second;
    return true;
  }

  // The archive made, and read back as the game reads a downloaded one: a bundle the game
  // would refuse (a picture too large in bytes or pixels, too many of them) is not written.
  bool Finish(const std::string& name, ContentLimits::BundleKind kind, std::vector<BundleEntry> entries, BuiltBundle& b,
              std::string* why) {
    b.name = name;
    b.manifest = ADVFramework::Json::ToJson(MakeManifest(name, entries));
    if (!MakeZip(std::move(entries), b.zip, why)) {
      *why = "bundle " + name + ": " + *why;
      return false;
    }
    platform::desktop::ZipBundleLimits limits;
    limits.maxEntryBytes = ContentLimits::ARCHIVE_ENTRY_BYTES.value;
    limits.maxTotalBytes = ContentLimits::ARCHIVE_TOTAL_BYTES.value;
    limits.maxCompressionRatio = ContentLimits::ARCHIVE_RATIO.value;
    std::string refused;
    auto bundle = platform::desktop::ZipBundleLoader(limits).Inspect({b.zip.begin(), b.zip.end()}, &refused);
    if (bundle) refused = ContentLimits::CheckBundle(*bundle, kind);
    if (!refused.empty()) {
      *why = "bundle " + name + " would be refused by the game: " + refused;
      return false;
    }
    return true;
  }

  bool MakePackBundle(const SourcePack& p, BuiltBundle& b, std::string* why) {
    const QuestionArray questions = QuestionsOf(p);
    std::vector<BundleEntry> entries;
    for (size_t i = 0; i < p.questions.size(); ++i) {
      BundleEntry e{questions.data[i].imageName + ".png", {}};
      if (!Picture(p.questions[i].picture, o_.pictureSize, e.bytes, why)) return false;
      entries.push_back(std::move(e));
    }
    entries.push_back({kQuestionsEntry, ADVFramework::Json::ToJson(questions)});
    b.questions = static_cast<int>(p.questions.size());
    return Finish(std::to_string(p.id), ContentLimits::BundleKind::Pack, std::move(entries), b, why);
  }

  bool MakeIconsBundle(BuiltBundle& b, std::string* why) {
    std::vector<BundleEntry> entries;
    auto add = [&](const std::string& name, const std::string& text, int size) {
      entries.push_back({name + ".png", {}});
      return Picture(text, size, entries.back().bytes, why);
    };
    for (const SourcePack& p : src_.packs) {
      if (!add(IconName(p), p.icon, o_.iconSize)) return false;
      for (size_t i = 0; i < p.previews.size(); ++i)
        if (!add(PreviewName(p, i), PreviewPicture(p, p.previews[i]), o_.previewSize)) return false;
      for (const SourceSticker& s : p.stickers)
        if (!add(StickerName(s), s.emoji, o_.stickerSize)) return false;
    }
    return Finish(kIconsBundle, ContentLimits::BundleKind::Shared, std::move(entries), b, why);
  }

  bool MakePromosBundle(BuiltBundle& b, std::string* why) {
    std::vector<BundleEntry> entries;
    for (const SourcePromo& p : src_.promos) {
      entries.push_back({PromoName(p) + ".png", {}});
      if (!Picture(p.emoji, o_.promoSize, entries.back().bytes, why)) return false;
    }
    return Finish(kPromosBundle, ContentLimits::BundleKind::Shared, std::move(entries), b, why);
  }

  Bundle Describe(const BuiltBundle& b) const {
    Bundle d;
    d.assetURL = base_ + "/bundles/" + b.name;
    d.assetCRC = Crc32Hex(b.zip);
    d.manifestURL = d.assetURL + ".manifest";
    d.manifestCRC = Crc32Hex(b.manifest);
    return d;
  }

  // The catalogue's text at the rising version (see BuildContent); `version` starts as the
  // source's and ends as the one written.
  std::string RisingCatalogue(const std::vector<BuiltBundle>& bundles, std::string* version) const {
    std::string body = MakeCatalogue(bundles, *version);
    auto previous = SignedCatalogue::Split(held_);
    if (!previous) return body;
    auto doc = ADVFramework::Json::FromJson<BootupData>(previous->body);
    if (!doc) return body;
    const std::uint64_t heldVersion = SignedCatalogue::ContentVersion(doc->version).value_or(0);
    const std::uint64_t ours = SignedCatalogue::ContentVersion(*version).value_or(0);
    if (heldVersion == 0 || ours == 0 || heldVersion < ours) return body;
    std::string same = MakeCatalogue(bundles, doc->version);
    if (same == previous->body) {
      *version = doc->version;
      return same;
    }
    *version = std::to_string(heldVersion + 1);
    return MakeCatalogue(bundles, *version);
  }

  std::string MakeCatalogue(const std::vector<BuiltBundle>& bundles, const std::string& version) const {
    std::map<std::string, Bundle> described;
    for (const BuiltBundle& b : bundles) described[b.name] = Describe(b);
    return ADVFramework::Json::ToJson(CatalogueOf(
        src_, [&described](const std::string& name) { return described.at(name); }, version));
  }

  const BuildOptions& o_;
  std::string base_;
  std::string held_;  // the catalogue OUT held before the build, or nothing
  PicturePainter painter_;
  ContentSource src_;
  std::map<Use, Prepared> prepared_;
  std::map<std::string, std::string> problems_;  // each picture text's check, once known
  std::map<Use, std::string> pictures_;
};

}  // namespace

bool BuildContent(const BuildOptions& options, std::string* error, BuildSummary* summary) {
  return Builder(options).Run(error, summary);
}

bool BuildContent(const fs::path& source, const fs::path& out, const std::string& baseUrl,
                  const std::string& signingKey, std::string* error) {
  BuildOptions o;
  o.source = source;
  o.out = out;
  o.baseUrl = baseUrl;
  o.signingKey = signingKey;
  return BuildContent(o, error);
}

bool ReadKeyFile(const fs::path& path, std::string* key, std::string* error) {
  std::string k, why;
  if (ReadInputFile(path, 4096, &k, &why) != InputStatus::Ok) {
    if (error) *error = path.string() + ": cannot be read (" + why + ")";
    return false;
  }
  const auto b = k.find_first_not_of(" \t\r\n"), e = k.find_last_not_of(" \t\r\n");
  *key = b == std::string::npos ? "" : k.substr(b, e - b + 1);
  return true;
}

std::vector<std::string> ShippedFileNames(const std::vector<int64_t>& shippedPacks) {
  std::vector<std::string> names = {kShippedCatalogueName};
  for (const std::string& b : {std::string(kIconsBundle), std::string(kPromosBundle)})
    names.push_back(b), names.push_back(b + ".manifest");
  for (int64_t id : shippedPacks)
    names.push_back(std::to_string(id)), names.push_back(std::to_string(id) + ".manifest");
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace pellumo::content
