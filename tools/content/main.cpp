// pellumo-content: builds the served and shipped content from a content source folder, or
// checks a source without writing anything.
#include <iostream>
#include <optional>
#include <string>
#include <tuple>

#include <filesystem>
#include <fstream>

#include "Check.h"
#include "CommandLine.h"
#include "ContentBuilder.h"
#include "platform/Signature.h"

// Declares the options of three subcommands, parses the command line and runs the one chosen. The
// options write straight into locals of main, so those must be declared before Parse and their
// values are read only after it. A check prints counts of what it found, keygen writes two key
// files, and a build fills the rest of BuildOptions and hands it to BuildContent. A failed check
// or build prints its error and returns 1, while a refused argument goes through Misuse.
int main(int argc, char** argv) {
  using namespace pellumo::content;
  CLI::App app("Builds the game's content from a content source folder (see content/README.md).", "pellumo-content");
  pellumo::cli::Configure(app);
  // Exactly one subcommand must be given. The code after the check and keygen branches relies on
  // this: whatever reaches it is a build.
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
  // Each tuple carries a pointer to a field of o, so the option stays bound to that field after
  // the loop's copy is gone. The tuples must share one type to form the list, so a new size needs
  // a field of the same type as the others. The help text reads the default through the pointer
  // before parsing can change it.
  for (auto [name, size, what] : {std::tuple{"--picture-size", &o.pictureSize, "a question's picture"},
                                  {"--icon-size", &o.iconSize, "a pack's icon"},
                                  {"--preview-size", &o.previewSize, "a pack's preview"},
                                  {"--sticker-size", &o.stickerSize, "a sticker's picture"},
                                  {"--promo-size", &o.promoSize, "a promotion's picture"}})
    build
        ->add_option(name, *size,
                     std::string("the side of ") + what + " in pixels (default " + std::to_string(*size) + ")")
        ->type_name("PIXELS")
        ->check(pellumo::cli::Quiet(CLI::Range(kMinPictureSize, kMaxPictureSize)));
  build->add_option("--font", o.fontPath, "the colour emoji font (default Debian's Noto Color Emoji)")
      ->type_name("FILE");
  std::string keyFile;
  build
      ->add_option("--signing-key", keyFile,
                   "the secret key file the catalogue is signed with (hex; keygen makes a pair)")
      ->type_name("FILE")
      ->required();
  // Optional, so that a missing --cache leaves o.cacheDir as BuildOptions set it.
  std::optional<std::string> cacheDir;
  auto* cache =
      build->add_option("--cache", cacheDir, "where pictures are kept between builds (default OUT/.picture-cache)")
          ->type_name("DIR");
  // The {false} is the value the flag stores when given, so --no-cache turns useCache off. Giving
  // it together with --cache is a parse error.
  build->add_flag("--no-cache{false}", o.useCache, "draw every picture")->excludes(cache);
  build->add_flag("--past-game-limits", o.pastGameLimits,
                  "for measuring the builder only: build content the game would refuse, naming each limit passed");
  build->add_option("--threads", o.threads, "threads drawing, packing and writing bundles (default: one a core)")
      ->type_name("N")
      ->check(pellumo::cli::Quiet(CLI::Range(1, 64)));

  std::string checkFont = kDefaultEmojiFont;
  CLI::App* check = app.add_subcommand("check", "check SOURCE as a build would, writing nothing");
  check->add_option("SOURCE", source, "the content source folder")->type_name("DIR")->required();
  check->add_option("--font", checkFont, "the colour emoji font (default Debian's Noto Color Emoji)")
      ->type_name("FILE");
  std::string checkBase = kCheckBaseUrl;
  check
      ->add_option("--base-url", checkBase,
                   std::string("the address the build will be served at, for the catalogue's size (default ") +
                       kCheckBaseUrl + ")")
      ->type_name("URL");

  std::string publicFile, secretFile;
  CLI::App* keygen =
      app.add_subcommand("keygen", "make a signing key pair: PUBLIC_FILE for the settings, SECRET_FILE for builds");
  keygen->add_option("PUBLIC_FILE", publicFile, "where the public key is written")->type_name("FILE")->required();
  keygen->add_option("SECRET_FILE", secretFile, "where the secret key is written (owner only)")
      ->type_name("FILE")
      ->required();

  // A status here means the run ends now, before any subcommand's work starts.
  if (auto status = pellumo::cli::Parse(app, argc, argv)) return *status;
  std::string error;
  if (check->parsed()) {
    CheckSummary s;
    if (!CheckContent(source, checkFont, &error, &s, checkBase)) {
      std::cerr << error << "\n";
      return 1;
    }
    std::cout << source << ": builds: " << s.packs << " packs, " << s.questions << " questions, " << s.stickers
              << " stickers, " << s.promos << " promotions, " << s.missions << " daily missions\n";
    return 0;
  }
  if (keygen->parsed()) {
    // Both paths are tested before either file is opened, so a refusal over the second leaves no
    // half of a pair behind.
    for (const std::string& f : {publicFile, secretFile})
      if (std::filesystem::exists(f)) return pellumo::cli::Misuse(app, f + " exists; keygen replaces no key");
    const platform::SigningKeyPair pair = platform::MakeSigningKeyPair();
    std::ofstream(publicFile) << pair.publicKeyHex << "\n";
    std::ofstream secret(secretFile);
    // The permissions are narrowed while the file is still empty; the key is written only on the
    // next line. Swapping the two would put the key in a file with the default permissions.
    std::filesystem::permissions(secretFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    secret << pair.secretKeyHex << "\n";
    if (!secret) {
      std::cerr << "pellumo-content: cannot write " << secretFile << "\n";
      return 1;
    }
    std::cout << "public key written to " << publicFile << "; the secret key to " << secretFile
              << " (keep it out of the repository)\n";
    return 0;
  }
  // The key is read before BuildContent is called, so an unreadable key file ends the run before
  // any building.
  if (!ReadKeyFile(keyFile, &o.signingKey, &error)) return pellumo::cli::Misuse(app, "--signing-key: " + error);
  if (cacheDir) o.cacheDir = *cacheDir;
  o.source = source;
  // std::endl flushes each line, so progress shows as it happens even when the output is piped.
  o.progress = [](const std::string& line) { std::cout << line << std::endl; };
  if (!BuildContent(o, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
