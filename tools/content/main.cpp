// pellumo-content: builds the served and shipped content from a content source folder.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <filesystem>
#include <fstream>

#include "ContentBuilder.h"
#include "platform/Signature.h"

namespace {

constexpr const char* kUsage =
    "usage: pellumo-content build SOURCE OUT --base-url URL --signing-key FILE [--picture-size PIXELS] [--font FILE]\n"
    "                             [--cache DIR | --no-cache] [--threads N]\n"
    "       pellumo-content keygen PUBLIC_FILE SECRET_FILE\n"
    "  SOURCE          the content source folder (catalogue.json, packs/, ...; see content/README.md)\n"
    "  OUT             where OUT/www (served) and OUT/streaming (shipped with the app) are written\n"
    "  --base-url URL  the address OUT/www is served at; bundle addresses start with it\n"
    "  --signing-key   the secret key file the catalogue is signed with (hex; keygen makes a pair)\n"
    "  --picture-size  the side of every picture in pixels (default 160)\n"
    "  --cache DIR     where pictures are kept between builds (default OUT/.picture-cache)\n"
    "  --no-cache      draw every picture\n"
    "  --threads N     threads drawing pictures (default: one a core)\n"
    "  --font          the colour emoji font (default " ;

int Usage(const std::string& problem) {
  if (!problem.empty()) std::cerr << "pellumo-content: " << problem << "\n";
  std::cerr << kUsage << pellumo::content::kDefaultEmojiFont << ")\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage << pellumo::content::kDefaultEmojiFont << ")\n";
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "keygen") == 0) {
    if (argc != 4) return Usage("keygen needs PUBLIC_FILE and SECRET_FILE");
    for (int i = 2; i < 4; ++i)
      if (std::filesystem::exists(argv[i])) return Usage(std::string(argv[i]) + " exists; keygen replaces no key");
    const platform::SigningKeyPair pair = platform::MakeSigningKeyPair();
    std::ofstream(argv[2]) << pair.publicKeyHex << "\n";
    std::ofstream secret(argv[3]);
    std::filesystem::permissions(argv[3], std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    secret << pair.secretKeyHex << "\n";
    if (!secret) return Usage(std::string("cannot write ") + argv[3]);
    std::cout << "public key written to " << argv[2] << "; the secret key to " << argv[3] << " (keep it out of the repository)\n";
    return 0;
  }
  if (argc < 2 || std::strcmp(argv[1], "build") != 0) return Usage(argc < 2 ? "" : std::string("unknown command ") + argv[1]);
  pellumo::content::BuildOptions o;
  int positional = 0;
  bool haveBase = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--base-url") {
      if (!value(o.baseUrl)) return Usage("--base-url needs an address");
      haveBase = true;
    } else if (a == "--signing-key") {
      std::string file, error;
      if (!value(file)) return Usage("--signing-key needs a file");
      if (!pellumo::content::ReadKeyFile(file, &o.signingKey, &error)) return Usage("--signing-key: " + error);
    } else if (a == "--font") {
      if (!value(o.fontPath)) return Usage("--font needs a file");
    } else if (a == "--cache") {
      std::string dir;
      if (!value(dir) || dir.empty()) return Usage("--cache needs a folder");
      o.cacheDir = dir;
    } else if (a == "--no-cache") {
      o.useCache = false;
    } else if (a == "--threads") {
      std::string v;
      if (!value(v)) return Usage("--threads needs a number");
      try {
        size_t used = 0;
        const int n = std::stoi(v, &used);
        if (used != v.size() || n < 1 || n > 64) throw std::invalid_argument(v);
        o.threads = static_cast<unsigned>(n);
      } catch (const std::exception&) {
        return Usage("--threads: '" + v + "' is not a number from 1 to 64");
      }
    } else if (a == "--picture-size") {
      std::string v;
      if (!value(v)) return Usage("--picture-size needs a number");
      try {
        size_t used = 0;
        o.pictureSize = std::stoi(v, &used);
        if (used != v.size()) throw std::invalid_argument(v);
      } catch (const std::exception&) {
        return Usage("--picture-size: '" + v + "' is not a number");
      }
    } else if (a.rfind("--", 0) == 0) {
      return Usage("unknown option " + a);
    } else if (positional == 0) {
      o.source = a, ++positional;
    } else if (positional == 1) {
      o.out = a, ++positional;
    } else {
      return Usage("unexpected argument " + a);
    }
  }
  if (positional < 2) return Usage("build needs SOURCE and OUT");
  if (!haveBase) return Usage("build needs --base-url");
  o.progress = [](const std::string& line) { std::cout << line << std::endl; };
  std::string error;
  if (!pellumo::content::BuildContent(o, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
