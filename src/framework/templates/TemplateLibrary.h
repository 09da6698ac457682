#pragma once
// View templates by name, read from a folder of JSON files (name = file stem, see
// TemplateParser for the format). A template is parsed and checked once, with the templates
// it refers to, and kept; failures are reported to the caller and to Logger::Error.
// The palette that "@name" values come from is the style folder beside the templates' folder
// (folder/../style/palette.json, as assets/ui and assets/style): read once, the first time a
// template uses "@", and kept; a library whose templates use no "@" needs no palette.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/templates/ViewTemplate.h"

namespace ADVFramework {

class Node;
struct Palette;

class TemplateLibrary {
 public:
  explicit TemplateLibrary(std::filesystem::path folder);

  // The parsed template, loading it on first use; nullptr with `error` on failure
  // (a missing file, bad JSON, a checking error, a reference cycle).
  std::shared_ptr<const ViewTemplate> Load(const std::string& name, std::string* error = nullptr);
  // Builds the template as the last child of `parent`. Components are set up before the
  // tree goes live, so their Awake sees the finished tree.
  Node* Instantiate(const std::string& name, Node& parent, std::string* error = nullptr);
  // Loads the template and checks that it has every child that code will ask for; one
  // message names all the missing paths.
  bool Validate(const std::string& name, const std::vector<std::string>& requiredPaths, std::string* error = nullptr);
  // The names of the template files in the folder, sorted.
  std::vector<std::string> Available() const;
  // Forgets the parsed templates and the palette, so both are read again.
  void ClearCache();
  // Parses every template of `folder` on a thread of its own, so that a library of that folder
  // made afterwards finds them parsed and a boot does not wait for the parsing. A library takes
  // them over at its first load that finds them finished (it never waits for them); only
  // templates that parsed cleanly are handed over, any other is loaded (and reported) as usual.
  // A second call for the same folder keeps the first one's work.
  static void PreloadInBackground(const std::filesystem::path& folder);
  // Waits until a background parse has finished: it must not outlive its starter, as it uses
  // the parser's tables, which go at the process's exit.
  static void FinishPreload();
  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path PalettePath() const;

 private:
  std::shared_ptr<const ViewTemplate> LoadInner(const std::string& name, std::string* error);
  std::shared_ptr<const Palette> GetPalette(std::string* error);
  void TakePreloaded();

  std::filesystem::path folder_;
  std::map<std::string, std::shared_ptr<const ViewTemplate>, std::less<>> cache_;
  std::vector<std::string> loading_;  // the chain of references being loaded, for cycles
  bool preloadTaken_ = false;         // see PreloadInBackground
  bool paletteRead_ = false;
  std::shared_ptr<const Palette> palette_;
  std::string paletteError_;  // why there is no palette, once read
};

}  // namespace ADVFramework
