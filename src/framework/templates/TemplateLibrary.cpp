/*
 * Loads view templates by name, caches them and builds node trees from them. A load looks in the
 * cache, then in the results of a background parse if one was made for the same folder, and
 * finally reads the file. Parsing calls back into the library for referenced templates and for the
 * palette, so one load can recurse through several files. Instances are built from the shared,
 * immutable templates, and a cache clear makes later loads read the files again.
 */
#include "framework/templates/TemplateLibrary.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>

#include "framework/log/Logger.h"
#include "framework/scene/Node.h"
#include "framework/templates/Palette.h"
#include "framework/templates/TemplateParser.h"

namespace ADVFramework {

namespace {

bool Fail(std::string* error, const std::string& message) {
  Logger::Error(platform::ErrorCategory::View, message);
  if (error) *error = message;
  return false;
}

// Applies a template to a node depth first. The referenced template goes first, so fields set here
// replace its values, while components and children from both add up.
void Build(Node& n, const TemplateNode& s) {
  if (s.ref) Build(n, s.ref->root);  // a reference's own fields override its template's
  if (!s.name.empty()) n.SetName(s.name);
  s.rect.ApplyTo(n.rect);
  if (s.alpha) n.alpha = *s.alpha;
  if (s.tint) n.tint = *s.tint;
  for (auto& add : s.components) add(n);
  for (auto& cs : s.children) {
    Node* c = n.CreateChild({});
    Build(*c, cs);
    // A child gets its active state only after its own subtree is built.
    c->SetActive(cs.EffectiveActive());
  }
}

using Parsed = std::map<std::string, std::shared_ptr<const ViewTemplate>, std::less<>>;

// The one background parse of a folder's templates (PreloadInBackground).
struct Preload {
  std::mutex mutex;
  std::string folder;
  std::shared_future<Parsed> parsed;
};

Preload& ThePreload() {
  static Preload p;
  return p;
}

std::string FolderKey(const std::filesystem::path& folder) { return folder.lexically_normal().string(); }

}  // namespace

TemplateLibrary::TemplateLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

void TemplateLibrary::PreloadInBackground(const std::filesystem::path& folder) {
  Preload& p = ThePreload();
  std::lock_guard lock(p.mutex);
  const std::string key = FolderKey(folder);
  // A second request for the same folder keeps the parse already running or finished.
  if (p.parsed.valid() && p.folder == key) return;
  p.folder = key;
  p.parsed = std::async(std::launch::async, [folder] {
               TemplateLibrary library(folder);
               for (const std::string& name : library.Available()) {
                 std::string ignored;  // the library that needs it loads it again and says why
                 library.LoadInner(name, &ignored);
               }
               return std::move(library.cache_);
             }).share();
}

void TemplateLibrary::FinishPreload() {
  Preload& p = ThePreload();
  std::shared_future<Parsed> parsed;
  {
    // Only the future is copied under the lock. The background parse takes this same mutex in
    // TakePreloaded, so waiting for it while holding the lock could block both for good.
    std::lock_guard lock(p.mutex);
    parsed = p.parsed;
  }
  if (parsed.valid()) parsed.wait();
}

void TemplateLibrary::TakePreloaded() {
  Preload& p = ThePreload();
  std::lock_guard lock(p.mutex);
  if (!p.parsed.valid() || p.folder != FolderKey(folder_)) {
    preloadTaken_ = true;  // none for this folder
    return;
  }
  // preloadTaken_ stays false here, so the caller reads the file itself and a later uncached load
  // tries again.
  if (p.parsed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;  // asked again later
  // emplace leaves names that are already cached alone, so templates handed out earlier stay the
  // ones in use.
  for (const auto& [name, t] : p.parsed.get()) cache_.emplace(name, t);
  preloadTaken_ = true;
}

// Logging happens here and not in LoadInner, so a failure deep in a reference chain is logged
// once, by the outermost load. The local string also lets callers pass a null error, which
// LoadInner does not accept.
std::shared_ptr<const ViewTemplate> TemplateLibrary::Load(const std::string& name, std::string* error) {
  std::string why;
  auto t = LoadInner(name, &why);
  if (!t) Fail(error, why);
  return t;
}

std::shared_ptr<const ViewTemplate> TemplateLibrary::LoadInner(const std::string& name, std::string* error) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  // Preloaded templates are merged only at the start of an outermost load, not while a reference
  // is being resolved.
  if (!preloadTaken_ && loading_.empty()) {
    TakePreloaded();
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  }
  const std::string file = name + ".json";
  // loading_ is the stack of templates being parsed. If a refers to b and b back to a, the message
  // reads "a.json: template reference cycle: a -> b -> a".
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
    std::string chain;
    for (auto& n : loading_) chain += n + " -> ";
    *error = file + ": template reference cycle: " + chain + name;
    return nullptr;
  }
  std::ifstream in(folder_ / file, std::ios::binary);
  if (!in) {
    *error = file + ": no such template in " + folder_.string();
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  // Must be pushed before parsing, because resolve re-enters LoadInner and finds cycles through
  // this stack.
  loading_.push_back(name);
  auto resolve = [this](const std::string& ref, std::string* why) { return LoadInner(ref, why); };
  auto palette = [this](std::string* why) { return GetPalette(why); };
  std::shared_ptr<const ViewTemplate> t = TemplateParser::Parse(text.str(), name, file, resolve, error, palette);
  loading_.pop_back();
  // Failures are not cached, so the next load of the name reads the file again.
  if (t) cache_.emplace(name, t);
  return t;
}

std::filesystem::path TemplateLibrary::PalettePath() const {
  // With the folder "assets/ui" this gives "assets/style/palette.json".
  return (folder_ / ".." / "style" / "palette.json").lexically_normal();
}

std::shared_ptr<const Palette> TemplateLibrary::GetPalette(std::string* error) {
  if (!paletteRead_) {
    // Set before the result is known, so a failed read is remembered too: later calls return the
    // stored error without touching the file until ClearCache.
    paletteRead_ = true;
    palette_ = Palette::Load(PalettePath(), &paletteError_);
  }
  if (!palette_ && error) *error = paletteError_;
  return palette_;
}

void TemplateLibrary::ClearCache() {
  // Templates are shared pointers, so holders of one loaded earlier keep it.
  cache_.clear();
  preloadTaken_ = true;  // read again means from the files as they are now
  paletteRead_ = false;
  palette_.reset();
  paletteError_.clear();
}

Node* TemplateLibrary::Instantiate(const std::string& name, Node& parent, std::string* error) {
  auto t = Load(name, error);
  if (!t) return nullptr;
  auto root = std::make_unique<Node>(name);
  root->SetActive(false);  // nothing awakes until the tree is complete
  Build(*root, t->root);
  Node* raw = parent.AddChild(std::move(root));
  // The root's own active state is applied last, once the finished tree hangs under its parent.
  raw->SetActive(t->root.EffectiveActive());
  return raw;
}

bool TemplateLibrary::Validate(const std::string& name, const std::vector<std::string>& requiredPaths,
                               std::string* error) {
  auto t = Load(name, error);
  if (!t) return false;
  // Gathers every missing path, so one message names them all.
  std::string missing;
  for (auto& path : requiredPaths)
    if (!t->root.Find(path)) missing += (missing.empty() ? "" : ", ") + path;
  if (missing.empty()) return true;
  return Fail(error, t->file + ": missing required children: " + missing);
}

std::vector<std::string> TemplateLibrary::Available() const {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code overload, a folder that cannot be opened yields no entries instead of
  // throwing.
  for (auto& entry : std::filesystem::directory_iterator(folder_, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ADVFramework
