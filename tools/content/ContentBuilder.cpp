#include "ContentBuilder.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "BuildRecord.h"
#include "FileOutput.h"
#include "ImageFiles.h"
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

std::string Count(int n, const std::string& what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// A step that cannot go on: why, and false.
bool Refuse(std::string* why, std::string what) {
  *why = std::move(what);
  return false;
}

// Raise when the same inputs would build to other bytes (a change of the bundles' making that
// the executable's own stamp would not show, such as a build of the same code elsewhere).
constexpr int kRecordVersion = 1;
// Pictures drawn in this build are kept for the packs that use them again while they fit here.
constexpr size_t kMemoBytes = 64u << 20;
constexpr const char* kSpoolName = ".icons-spool-";

// A picture as a bundle uses it: what the author wrote (an emoji or an image file) and the
// side it is built at.
using Use = std::pair<std::string, int>;

// The pictures drawn lately, shared by the threads: packs often repeat each other's pictures.
// Oldest first out once past its budget, so it costs the same whatever the pack count.
class PictureMemo {
 public:
  bool Find(const Use& u, std::string& png) {
    std::lock_guard lock(m_);
    auto it = pngs_.find(u);
    if (it == pngs_.end()) return false;
    png = it->second;
    return true;
  }
  void Keep(const Use& u, const std::string& png) {
    std::lock_guard lock(m_);
    if (!pngs_.emplace(u, png).second) return;
    order_.push_back(u);
    bytes_ += png.size();
    while (bytes_ > kMemoBytes && !order_.empty()) {
      auto it = pngs_.find(order_.front());
      bytes_ -= it->second.size();
      pngs_.erase(it);
      order_.pop_front();
    }
  }

 private:
  std::mutex m_;
  std::map<Use, std::string> pngs_;
  std::deque<Use> order_;
  size_t bytes_ = 0;
};

// The icons bundle's pictures as the pack threads draw them: appended to one file, each entry
// remembered by where it lies, so that the bundle is written from the file at the end.
class IconSpool {
 public:
  ~IconSpool() { Close(); }
  bool Open(const fs::path& path, std::string* why) {
    path_ = path;
    ::unlink(path.c_str());
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return Refuse(why, path.string() + ": cannot be written (" + std::strerror(errno) + ")");
    return true;
  }
  bool Append(const std::string& name, const std::string& bytes) {
    uint64_t at;
    {
      std::lock_guard lock(m_);
      at = end_;
      end_ += bytes.size();
    }
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    std::lock_guard lock(m_);
    entries_.push_back({name, at, bytes.size(), Crc32Hex(bytes)});
    return true;
  }
  const std::vector<SpooledEntry>& Entries() const { return entries_; }
  const fs::path& Path() const { return path_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_), ::unlink(path_.c_str());
    fd_ = -1;
  }

 private:
  std::mutex m_;
  fs::path path_;
  int fd_ = -1;
  uint64_t end_ = 0;
  std::vector<SpooledEntry> entries_;
};

// One bundle of this build: how the catalogue describes it, the files staged for it (none when
// it was left as it was), and what the record will say of it.
struct BuiltBundle {
  std::string name;
  std::string assetCRC, manifestCRC;
  std::vector<std::pair<fs::path, fs::path>> staged;  // temporary file, its target
  std::vector<std::string> outputs;                   // under OUT, served and shipped
  std::string inputs;
  int questions = 0;
  std::string error;
  bool ok = false;
  bool made = false;  // by this build, not taken from the record
};

// Runs `read` on a thread of its own. For what reads a text that grows with the catalogue (the
// source, the catalogue held, the record): the JSON reader keeps each thread's parsers at the
// size of the largest text they parsed, and these end with the thread instead of staying for
// the whole build.
void OnOwnThread(const std::function<void()>& read) { std::thread(read).join(); }

// The CRC-32 text of a file's bytes, read in pieces; empty when it cannot be read.
std::string FileCrc(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::vector<char> buf(1 << 20);
  uLong crc = crc32(0L, Z_NULL, 0);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(in.gcount()));
  }
  if (in.bad()) return {};
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc & 0xffffffffUL));
  return text;
}

// Whether two files hold the same bytes (a regular file at `path`, not a link).
bool SameFiles(const fs::path& a, const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec)) || fs::file_size(a, ec) != fs::file_size(path, ec))
    return false;
  std::ifstream x(a, std::ios::binary), y(path, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
  return x.eof() && y.eof();
}
std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += (s.empty() ? "" : "\n") + l;
  return s;
}

class Builder {
 public:
  explicit Builder(const BuildOptions& o) : o_(o) {}
  ~Builder() { Discard(); }

  bool Run(std::string* error, BuildSummary* summary) {
    const auto started = std::chrono::steady_clock::now();
    auto fail = [&](const std::string& what) {
      Discard();
      if (error) *error = what;
      return false;
    };
    std::string why;
    if (!CheckOptions(&why) || !ReadHeldCatalogue(&why)) return fail(why);
    if (Stopped()) return fail(kStopped);

    if (!painter_.Open(o_.source, o_.fontPath, &why)) return fail(why);
    cache_ = std::make_unique<PictureCache>(
        o_.useCache ? (o_.cacheDir.empty() ? o_.out / ".picture-cache" : o_.cacheDir) : fs::path(), o_.fontPath);
    if (!ReadAndCheckSource(&why)) return fail(why);
    shared_ = SharedInputs();
    OnOwnThread([&] { record_ = ReadBuildRecord(o_.out, shared_); });

    // Every bundle is staged beside its place first: a failure here leaves OUT as it was.
    if (!MakeBundles(&why)) return fail(why);
    // The questions are in their bundles now; the catalogue does not name them.
    for (SourcePack& p : src_.packs)
      questionCount_ += p.questions.size(), std::vector<SourceQuestion>().swap(p.questions);
    for (const BuiltBundle& b : packs_)
      Progress("pack " + b.name + " " + NameOf(b) + ": " + std::to_string(b.questions) + " questions");
    std::string version = src_.version;
    const std::string catalogue = SignedCatalogue::Sign(RisingCatalogue(&version), o_.signingKey);
    // The game's own measure of what is about to be served, as a last word.
    if (std::string refused = ContentLimits::CheckCatalogueSize(catalogue.size()); !refused.empty())
      if (!PastLimit((o_.source / "catalogue.json").string() + ": " + refused, &why)) return fail(why);
    if (Stopped()) return fail(kStopped);

    BuildSummary s;
    int shippedFiles = 0;
    if (!WriteOutputs(catalogue, s, &shippedFiles, &why)) return fail(why);

    s.packs = static_cast<int>(src_.packs.size());
    s.questions = static_cast<int>(questionCount_);
    for (const auto& p : src_.packs) s.stickers += static_cast<int>(p.stickers.size());
    s.promos = static_cast<int>(src_.promos.size());
    s.missions = static_cast<int>(src_.missions.size());
    s.bundles = static_cast<int>(packs_.size()) + 2;
    s.bundlesMade = icons_.made + promos_.made;
    for (const BuiltBundle& b : packs_) s.bundlesMade += b.made;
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

  // A first look at the source finds the picture texts it names; they are checked on several
  // threads (an image file is decoded to be checked), then the source is read for good with
  // each check known. Nothing is drawn until the source and what it builds to are known to be
  // good, so the problems reported are the ones `check` reports.
  bool ReadAndCheckSource(std::string* why) {
    std::vector<std::string> texts, problems;
    OnOwnThread([&] {
      ReadSource(
          o_.source,
          [&](const std::string& e) {
            if (problems_.emplace(e, "").second) texts.push_back(e);
            return std::string();
          },
          src_, problems);
    });
    std::vector<std::string> found(texts.size());
    OnThreads(texts.size(), [&](PicturePainter& painter, size_t k) {
      found[k] = painter.Problem(texts[k]);
      return true;
    });
    bool pictureProblems = false;
    for (size_t k = 0; k < texts.size(); ++k) {
      pictureProblems |= !found[k].empty();
      problems_[texts[k]] = std::move(found[k]);
    }
    if (Stopped()) return Refuse(why, kStopped);
    // Read again only to place the pictures' problems among the others, as `check` does.
    if (pictureProblems) {
      auto problem = [&](const std::string& e) {
        auto it = problems_.find(e);
        return it != problems_.end() ? it->second : painter_.Problem(e);
      };
      src_ = ContentSource{};
      problems.clear();
      OnOwnThread([&] { ReadSource(o_.source, problem, src_, problems); });
    }
    if (!problems.empty()) return Refuse(why, Join(problems));
    const std::vector<std::string> refused = GameLimitProblems(src_, o_.source, base_);
    if (!refused.empty() && !o_.pastGameLimits) return Refuse(why, Join(refused));
    for (const std::string& r : refused) PastLimit(r, why);
    for (int64_t id : src_.shipped) shipped_.insert(std::to_string(id));
    shipped_.insert(kIconsBundle), shipped_.insert(kPromosBundle);  // the app always ships both
    return true;
  }

  // What the game would refuse: the build's end, or with pastGameLimits a line and on.
  bool PastLimit(const std::string& refused, std::string* why) {
    if (!o_.pastGameLimits) return Refuse(why, refused);
    Progress("past the game's limits: " + refused);
    return true;
  }

  // Runs `work(painter, k)` for k from 0 below `n` on up to `threads` threads, each with a
  // painter of its own (a font is not to be shared between threads, nor a decoded file), in
  // no set order; a false from `work` or a stop ends the rest. The painters are opened and
  // closed here, one thread at a time: the font engine's start and end are not thread-safe.
  void OnThreads(size_t n, const std::function<bool(PicturePainter&, size_t)>& work) {
    if (n == 0) return;
    const unsigned cores = o_.threads ? o_.threads : std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>({cores, n, 16});
    std::vector<std::unique_ptr<PicturePainter>> painters;
    for (size_t t = 1; t < threads; ++t) {
      auto p = std::make_unique<PicturePainter>();
      std::string ignored;
      if (p->Open(o_.source, o_.fontPath, &ignored)) painters.push_back(std::move(p));
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> ended{false};
    auto loop = [&](PicturePainter& painter) {
      for (size_t k; !ended && (k = next.fetch_add(1)) < n;) {
        if (Stopped() || !work(painter, k)) ended = true;
      }
    };
    std::vector<std::thread> pool;
    pool.reserve(painters.size());
    for (auto& p : painters) pool.emplace_back(loop, std::ref(*p));
    loop(painter_);
    for (auto& t : pool) t.join();
  }

  // What every bundle is made with: when any of it changes, the record is not trusted at all.
  std::string SharedInputs() const {
    InputHash h;
    h.Add(kRecordVersion).Add(PictureCache::kDrawingVersion).Add(FileStamp("/proc/self/exe"));
    h.Add(o_.fontPath).Add(FileStamp(o_.fontPath)).Add(ImageLibraryVersions());
    for (int size : {o_.pictureSize, o_.iconSize, o_.previewSize, o_.stickerSize, o_.promoSize}) h.Add(size);
    h.Add(base_).Add(platform::PublicKeyOf(o_.signingKey)).Add(o_.pastGameLimits ? 1 : 0);
    return h.Hex();
  }

  // A picture text as an input: the text, and an image file's size and time.
  void AddPicture(InputHash& h, const std::string& text) const {
    h.Add(text);
    if (NamesImageFile(text)) h.Add(FileStamp(o_.source / text));
  }

  std::string PackInputs(const SourcePack& p, const std::string& questionsText) const {
    InputHash h;
    h.Add("pack").Add(p.id).Add(questionsText);
    for (const SourceQuestion& q : p.questions) AddPicture(h, q.picture);
    return h.Hex();
  }

  std::string IconsInputs() const {
    InputHash h;
    h.Add("icons");
    for (const SourcePack& p : src_.packs) {
      h.Add(IconName(p));
      AddPicture(h, p.icon);
      for (size_t i = 0; i < p.previews.size(); ++i)
        h.Add(PreviewName(p, i)), AddPicture(h, PreviewPicture(p, p.previews[i]));
      for (const SourceSticker& s : p.stickers) h.Add(StickerName(s)), AddPicture(h, s.emoji);
    }
    return h.Hex();
  }

  // The bundle as the record has it, when its inputs are these and its files are as written.
  bool TakeRecorded(BuiltBundle& b) const {
    auto it = record_.find(b.name);
    if (it == record_.end() || it->second.inputs != b.inputs) return false;
    std::vector<std::string> recorded;
    for (const RecordedFile& f : it->second.files) recorded.push_back(f.path);
    if (recorded != b.outputs || !OutputsAsRecorded(o_.out, it->second)) return false;
    b.assetCRC = it->second.assetCRC, b.manifestCRC = it->second.manifestCRC;
    return b.ok = true;
  }

  std::vector<std::string> OutputsOf(const std::string& name) const {
    std::vector<std::string> files = {std::string(kBundlesDir) + "/" + name,
                                      std::string(kBundlesDir) + "/" + name + ".manifest"};
    if (shipped_.count(name))
      files.push_back(std::string(kStreamingDir) + "/" + name),
          files.push_back(std::string(kStreamingDir) + "/" + name + ".manifest");
    return files;
  }

  // Each pack on one of the threads: its bundle drawn, packed, checked and staged, unless the
  // record shows it unchanged; its icons' pictures spooled when the icons bundle is made again.
  // Then the icons' bundle from the spool, and the promotions'. The first failure in pack order
  // is the one reported, as building them one by one would.
  bool MakeBundles(std::string* why) {
    const size_t n = src_.packs.size();
    packs_.assign(n, {});
    icons_.name = kIconsBundle, icons_.inputs = IconsInputs(), icons_.outputs = OutputsOf(kIconsBundle);
    const bool spoolIcons = !TakeRecorded(icons_);
    IconSpool spool;
    std::error_code ec;
    createdOut_ = !fs::exists(o_.out, ec);
    fs::create_directories(o_.out, ec);
    if (spoolIcons && !spool.Open(o_.out / (kSpoolName + std::to_string(::getpid())), why)) return false;
    // The icons' pictures first (each pack's few), so that their bundle is written from the
    // spool on a thread of its own while the packs' bundles are made.
    std::vector<std::string> iconErrors(spoolIcons ? n : 0);
    std::atomic<bool> iconsFailed{false};
    if (spoolIcons)
      OnThreads(n, [&](PicturePainter& painter, size_t k) {
        if (!SpoolIcons(src_.packs[k], painter, spool, &iconErrors[k])) iconsFailed = true;
        return true;
      });
    // The icons' archive is the first piece of work, for whichever thread takes it: written from
    // the spool while the others make the packs' bundles.
    std::string iconsWhy;
    bool iconsOk = !spoolIcons;
    const bool writeIcons = spoolIcons && !iconsFailed && !Stopped();
    const size_t first = writeIcons ? 1 : 0;
    std::atomic<size_t> firstFailed{n};
    OnThreads(n + first, [&](PicturePainter& painter, size_t item) {
      if (item < first) return iconsOk = IconsFromSpool(spool, &iconsWhy), true;
      const size_t k = item - first;
      if (k > firstFailed) return true;
      BuiltBundle& b = packs_[k];
      if (!PackUnit(src_.packs[k], painter, b)) {
        b.error = src_.packs[k].file + ": " + b.error;
        for (size_t at = firstFailed; k < at && !firstFailed.compare_exchange_weak(at, k);) {
        }
      }
      return true;
    });
    if (Stopped()) return Refuse(why, kStopped);
    for (BuiltBundle& b : packs_)
      if (!b.ok) return Refuse(why, b.error.empty() ? kStopped : b.error);
    for (const std::string& e : iconErrors)
      if (!e.empty()) return Refuse(why, e);
    if (!iconsOk) return Refuse(why, iconsWhy.empty() ? kStopped : iconsWhy);
    spool.Close();
    return MakePromosBundle(why);
  }

  bool PackUnit(const SourcePack& p, PicturePainter& painter, BuiltBundle& b) {
    const QuestionArray questions = QuestionsOf(p);
    const std::string questionsText = ADVFramework::Json::ToJson(questions);
    b.name = std::to_string(p.id);
    b.questions = static_cast<int>(p.questions.size());
    b.inputs = PackInputs(p, questionsText);
    b.outputs = OutputsOf(b.name);
    if (TakeRecorded(b)) return true;
    std::vector<BundleEntry> entries;
    for (size_t i = 0; i < p.questions.size(); ++i) {
      BundleEntry e{questions.data[i].imageName + ".png", {}};
      if (!Picture(painter, p.questions[i].picture, o_.pictureSize, e.bytes, &b.error)) return false;
      entries.push_back(std::move(e));
    }
    entries.push_back({kQuestionsEntry, questionsText});
    return Finish(ContentLimits::BundleKind::Pack, std::move(entries), b, &b.error);
  }

  bool SpoolIcons(const SourcePack& p, PicturePainter& painter, IconSpool& spool, std::string* why) {
    auto add = [&](const std::string& name, const std::string& text, int size) {
      std::string png;
      if (!Picture(painter, text, size, png, why)) return false;
      return spool.Append(name + ".png", png) ||
             Refuse(why, spool.Path().string() + ": cannot be written (" + std::strerror(errno) + ")");
    };
    if (!add(IconName(p), p.icon, o_.iconSize)) return false;
    for (size_t i = 0; i < p.previews.size(); ++i)
      if (!add(PreviewName(p, i), PreviewPicture(p, p.previews[i]), o_.previewSize)) return false;
    for (const SourceSticker& s : p.stickers)
      if (!add(StickerName(s), s.emoji, o_.stickerSize)) return false;
    return true;
  }

  // A picture drawn by this build lately, or one the cache holds from these very inputs (the
  // emoji or the file's bytes, the size, the font, the libraries), or drawn now and kept in both.
  bool Picture(PicturePainter& painter, const std::string& text, int size, std::string& png, std::string* why) {
    const Use use{text, size};
    if (memo_.Find(use, png)) return true;
    const std::string identity = cache_->Enabled() ? painter.Identity(text) : std::string();
    if (!cache_->Find(identity, size, png)) {
      if (!painter.RenderPng(text, size, png, why)) return Refuse(why, "'" + text + "': " + *why);
      cache_->Store(identity, size, png);
    }
    memo_.Keep(use, png);
    return true;
  }

  // Stages `bytes` for `target` under OUT, unless it holds them already.
  bool Stage(BuiltBundle& b, const std::string& target, const std::string& bytes, std::string* why) {
    fs::path staged;
    const WriteResult r = StageFile(o_.out / target, bytes, &staged, why);
    if (r == WriteResult::Written) b.staged.emplace_back(staged, o_.out / target);
    return r != WriteResult::Failed;
  }

  // The archive made, and read back as the game reads a downloaded one: a bundle the game
  // would refuse (a picture too large in bytes or pixels, too many of them) is not written.
  bool Finish(ContentLimits::BundleKind kind, std::vector<BundleEntry> entries, BuiltBundle& b, std::string* why) {
    const std::string manifest = ADVFramework::Json::ToJson(MakeManifest(b.name, entries));
    std::string zip;
    if (!MakeZip(std::move(entries), zip, why)) return Refuse(why, "bundle " + b.name + ": " + *why);
    std::string refused;
    auto bundle = GameLoader().Inspect({zip.begin(), zip.end()}, &refused);
    if (bundle) refused = ContentLimits::CheckBundle(*bundle, kind);
    bundle.reset();
    if (!refused.empty() && !PastLimit("bundle " + b.name + " would be refused by the game: " + refused, why))
      return false;
    b.assetCRC = Crc32Hex(zip), b.manifestCRC = Crc32Hex(manifest), b.made = true;
    for (size_t i = 0; i < b.outputs.size(); ++i)
      if (!Stage(b, b.outputs[i], i % 2 ? manifest : zip, why)) return false;
    return b.ok = true;
  }

  static platform::desktop::ZipBundleLoader GameLoader() {
    platform::desktop::ZipBundleLimits limits;
    limits.maxEntryBytes = ContentLimits::ARCHIVE_ENTRY_BYTES.value;
    limits.maxTotalBytes = ContentLimits::ARCHIVE_TOTAL_BYTES.value;
    limits.maxCompressionRatio = ContentLimits::ARCHIVE_RATIO.value;
    return platform::desktop::ZipBundleLoader(limits);
  }

  // The icons' archive written from the spool beside its place, then read back from the file as
  // the game reads it; the shipped copy is a copy of that file.
  bool IconsFromSpool(IconSpool& spool, std::string* why) {
    BuiltBundle& b = icons_;
    const fs::path served = o_.out / b.outputs[0];
    std::error_code ec;
    fs::create_directories(served.parent_path(), ec);
    const fs::path staged = StagingName(served);
    b.staged.emplace_back(staged, served);  // discarded with the rest on failure
    if (!MakeZipFile(spool.Entries(), spool.Path().string(), staged.string(), why))
      return Refuse(why, "bundle " + b.name + ": " + *why);
    std::string refused;
    {
      auto loader = GameLoader();
      auto bundle = loader.LoadFromFile(kIconsBundle, staged.string(), &refused);
      if (bundle) refused = ContentLimits::CheckBundle(*bundle, ContentLimits::BundleKind::Shared);
    }
    if (!refused.empty() && !PastLimit("bundle " + b.name + " would be refused by the game: " + refused, why))
      return false;
    const std::string manifest = ADVFramework::Json::ToJson(MakeManifest(b.name, spool.Entries()));
    b.assetCRC = FileCrc(staged), b.manifestCRC = Crc32Hex(manifest), b.made = true;
    if (b.assetCRC.empty()) return Refuse(why, staged.string() + ": cannot be read back");
    if (SameFiles(staged, served)) ::unlink(staged.c_str()), b.staged.clear();
    for (size_t i = 2; i < b.outputs.size(); i += 2) {
      const fs::path target = o_.out / b.outputs[i];
      if (SameFiles(served, target) && b.staged.empty()) continue;
      fs::create_directories(target.parent_path(), ec);
      const fs::path copy = StagingName(target);
      fs::copy_file(b.staged.empty() ? served : staged, copy, ec);
      if (ec)
        return ::unlink(copy.c_str()), Refuse(why, target.string() + ": cannot be written (" + ec.message() + ")");
      b.staged.emplace_back(copy, target);
    }
    for (size_t i = 1; i < b.outputs.size(); i += 2)
      if (!Stage(b, b.outputs[i], manifest, why)) return false;
    return b.ok = true;
  }

  bool MakePromosBundle(std::string* why) {
    BuiltBundle& b = promos_;
    b.name = kPromosBundle, b.outputs = OutputsOf(kPromosBundle);
    InputHash h;
    h.Add("promos");
    for (const SourcePromo& p : src_.promos) h.Add(PromoName(p)), AddPicture(h, p.emoji);
    b.inputs = h.Hex();
    if (TakeRecorded(b)) return true;
    std::vector<BundleEntry> entries;
    for (const SourcePromo& p : src_.promos) {
      entries.push_back({PromoName(p) + ".png", {}});
      if (!Picture(painter_, p.emoji, o_.promoSize, entries.back().bytes, why)) return false;
    }
    return Finish(ContentLimits::BundleKind::Shared, std::move(entries), b, why);
  }

  // Every staged file renamed into place, bundles before the catalogue that names them, so the
  // served catalogue never points at a bundle that is not there yet; then the stale files go
  // and the record is written. The old record goes first: a build stopped half way leaves none,
  // and the next one makes every bundle again.
  bool WriteOutputs(const std::string& catalogue, BuildSummary& s, int* shippedFiles, std::string* why) {
    ::unlink((o_.out / kBuildRecordName).c_str());
    std::vector<BuiltBundle*> all;
    for (BuiltBundle& b : packs_) all.push_back(&b);
    all.push_back(&icons_), all.push_back(&promos_);
    std::set<std::string> servedNames;
    const std::vector<std::string> shippedList = ShippedFileNames(src_.shipped);
    const std::set<std::string> shippedNames(shippedList.begin(), shippedList.end());
    *shippedFiles = static_cast<int>(shippedNames.size());
    for (BuiltBundle* b : all) {
      servedNames.insert(b->name), servedNames.insert(b->name + ".manifest");
      for (auto& [staged, target] : b->staged) {
        if (!CommitStaged(staged, target, why)) return false;
        staged.clear();
        ++s.filesWritten;
      }
      b->staged.clear();
    }
    if (!Write(o_.out / kStreamingDir / kShippedCatalogueName, catalogue, s, why) ||
        !Write(o_.out / kCataloguePath, catalogue, s, why))
      return false;
    why->clear();
    createdOut_ = false;  // written: OUT stays whatever follows
    s.staleRemoved = RemoveStaleOutputs(o_.out / kBundlesDir, servedNames, false, why) +
                     RemoveStaleOutputs(o_.out / kStreamingDir, shippedNames, true, why);
    if (!why->empty()) return false;
    BuildRecord record;
    record.shared = shared_;
    for (const BuiltBundle* b : all) {
      RecordedBundle r{b->name, b->inputs, b->assetCRC, b->manifestCRC, {}};
      for (const std::string& f : b->outputs) {
        RecordedFile stamp;
        if (StampOutput(o_.out, f, &stamp)) r.files.push_back(stamp);
      }
      record.bundles.push_back(std::move(r));
    }
    std::string ignored;  // without a record the next build only takes longer
    WriteFileAtomically(o_.out / kBuildRecordName, ADVFramework::Json::ToJson(record), &ignored);
    return true;
  }

  // Removes whatever is still staged: a failed or stopped build leaves OUT as it was.
  void Discard() {
    for (BuiltBundle* b : std::initializer_list<BuiltBundle*>{&icons_, &promos_})
      for (auto& [staged, target] : b->staged)
        if (!staged.empty()) ::unlink(staged.c_str());
    for (BuiltBundle& b : packs_)
      for (auto& [staged, target] : b.staged)
        if (!staged.empty()) ::unlink(staged.c_str());
    icons_.staged.clear(), promos_.staged.clear();
    for (BuiltBundle& b : packs_) b.staged.clear();
    // An OUT this build made holds nothing but what it staged: a failed build leaves none.
    std::error_code ec;
    if (createdOut_) fs::remove_all(o_.out, ec);
    createdOut_ = false;
  }

  void Progress(const std::string& line) const {
    std::lock_guard lock(progressLock_);  // a bundle past the limits is told of from its thread
    if (o_.progress) o_.progress(line);
  }
  bool Stopped() const { return o_.stop && o_.stop(); }

  bool Write(const fs::path& path, const std::string& bytes, BuildSummary& s, std::string* why) {
    WriteResult r = WriteFileAtomically(path, bytes, why);
    if (r == WriteResult::Written) ++s.filesWritten;
    return r != WriteResult::Failed;
  }

  std::string NameOf(const BuiltBundle& b) const {
    const size_t k = static_cast<size_t>(&b - packs_.data());
    return src_.packs[k].name;
  }

  Bundle Describe(const BuiltBundle& b) const {
    Bundle d;
    d.assetURL = base_ + "/bundles/" + b.name;
    d.assetCRC = b.assetCRC;
    d.manifestURL = d.assetURL + ".manifest";
    d.manifestCRC = b.manifestCRC;
    return d;
  }

  // The catalogue's text at the rising version (see BuildContent); `version` starts as the
  // source's and ends as the one written.
  std::string RisingCatalogue(std::string* version) const {
    std::string body = MakeCatalogue(*version);
    auto previous = SignedCatalogue::Split(held_);
    if (!previous) return body;
    std::optional<BootupData> doc;
    OnOwnThread([&] { doc = ADVFramework::Json::FromJson<BootupData>(previous->body); });
    if (!doc) return body;
    const std::uint64_t heldVersion = SignedCatalogue::ContentVersion(doc->version).value_or(0);
    const std::uint64_t ours = SignedCatalogue::ContentVersion(*version).value_or(0);
    if (heldVersion == 0 || ours == 0 || heldVersion < ours) return body;
    std::string same = MakeCatalogue(doc->version);
    if (same == previous->body) {
      *version = doc->version;
      return same;
    }
    *version = std::to_string(heldVersion + 1);
    return MakeCatalogue(*version);
  }

  std::string MakeCatalogue(const std::string& version) const {
    std::map<std::string, Bundle> described;
    for (const BuiltBundle& b : packs_) described[b.name] = Describe(b);
    described[icons_.name] = Describe(icons_);
    described[promos_.name] = Describe(promos_);
    return ADVFramework::Json::ToJson(CatalogueOf(
        src_, [&described](const std::string& name) { return described.at(name); }, version));
  }

  const BuildOptions& o_;
  mutable std::mutex progressLock_;
  std::string base_;
  std::string held_;  // the catalogue OUT held before the build, or nothing
  PicturePainter painter_;
  std::unique_ptr<PictureCache> cache_;
  ContentSource src_;
  std::set<std::string> shipped_;                // the shipped packs' bundle names
  std::map<std::string, std::string> problems_;  // each picture text's check
  PictureMemo memo_;
  std::string shared_;
  std::map<std::string, RecordedBundle> record_;  // OUT's record from the build before, when it holds
  std::vector<BuiltBundle> packs_;
  BuiltBundle icons_, promos_;
  bool createdOut_ = false;  // OUT did not exist before this build
  size_t questionCount_ = 0;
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
