// pellumo-content: builds the served and shipped content from a content source folder, or
// checks a source without writing anything.
#include <iostream>
#include <string>

#include "Check.h"
#include "CommandLine.h"
#include "ContentBuilder.h"

int main(int argc, char** argv) {
  using namespace pellumo::content;
  CLI::App app("Builds the game's content from a content source folder (see content/README.md).", "pellumo-content");
  pellumo::cli::Configure(app);
  app.require_subcommand(1);

  BuildOptions o;
  std::string source;
  CLI::App* build = app.add_subcommand("build", "build SOURCE into OUT/www (served) and OUT/streaming (shipped)");
  build->add_option("SOURCE", source, "the content source folder (catalogue.json, packs/, ...)")
      ->type_name("DIR")
      ->required();
  build->add_option("OUT", o.out, "where OUT/www and OUT/streaming are written")->type_name("DIR")->required();
  build->add_option("--base-url", o.baseUrl, "the address OUT/www is served at; bundle addresses start with it")
      ->type_name("URL")
      ->required();
  build->add_option("--picture-size", o.pictureSize, "the side of every picture in pixels (default 160)")
      ->type_name("PIXELS")
      ->check(pellumo::cli::Quiet(CLI::Range(16, 1024)));
  build->add_option("--font", o.fontPath, "the colour emoji font (default Debian's Noto Color Emoji)")
      ->type_name("FILE");

  std::string checkFont = kDefaultEmojiFont;
  CLI::App* check = app.add_subcommand("check", "check SOURCE as a build would, writing nothing");
  check->add_option("SOURCE", source, "the content source folder")->type_name("DIR")->required();
  check->add_option("--font", checkFont, "the colour emoji font (default Debian's Noto Color Emoji)")
      ->type_name("FILE");

  if (auto status = pellumo::cli::Parse(app, argc, argv)) return *status;
  std::string error;
  if (check->parsed()) {
    CheckSummary s;
    if (!CheckContent(source, checkFont, &error, &s)) {
      std::cerr << error << "\n";
      return 1;
    }
    std::cout << source << ": builds: " << s.packs << " packs, " << s.questions << " questions, " << s.stickers
              << " stickers, " << s.promos << " promotions, " << s.missions << " daily missions\n";
    return 0;
  }
  o.source = source;
  o.progress = [](const std::string& line) { std::cout << line << std::endl; };
  if (!BuildContent(o, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
