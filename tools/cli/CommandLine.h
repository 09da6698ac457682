#pragma once
// The command-line conventions of the three executables (pellumo, pellumo-content,
// pellumo-server), over CLI11: `--opt value` and `--opt=value`, `--help` and `--version` on
// standard output with exit status 0, and misuse said on standard error with the usage and exit
// status 2.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

namespace pellumo::cli {

// The version of this build, as `--version` prints it.
inline constexpr const char* kVersion = PELLUMO_VERSION;

// An app named `name` with the shared flags; `--version` prints "<name> <version>".
inline void Configure(CLI::App& app) {
  app.set_version_flag("--version", app.get_name() + " " + kVersion, "print the version and exit");
  app.set_help_flag("-h,--help", "print this help and exit");
  app.get_formatter()->column_width(32);
}

// Says a mistake on the command line: the problem, the usage of the command it was made in (a
// chosen subcommand's, else the app's) and where to read more. The exit status for misuse, 2.
inline int Misuse(const CLI::App& app, const std::string& problem, std::ostream& err = std::cerr) {
  const CLI::App* in = &app;
  std::string name = app.get_name();
  while (!in->get_subcommands().empty()) {
    in = in->get_subcommands().front();
    name += " " + in->get_name();
  }
  err << app.get_name() << ": " << problem << "\n";
  if (auto formatter = std::dynamic_pointer_cast<const CLI::Formatter>(in->get_formatter()))
    err << formatter->make_usage(in, name);
  err << "Run " << name << " --help for more.\n";
  return 2;
}

// Parses the command line. The exit status when the program is done (help, version, misuse),
// nothing when it should go on. The help of a chosen subcommand is that subcommand's.
inline std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out = std::cout,
                                std::ostream& err = std::cerr) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    return Misuse(app, e.what(), err);
  }
}

// A validator whose rule the help does not repeat after the option's type name (the option's
// own text says it).
inline CLI::Validator Quiet(CLI::Validator v) { return v.description(""); }

// A validator from a function that returns what is wrong with a value (empty: nothing).
template <typename F>
CLI::Validator Check(std::string description, F problem) {
  return CLI::Validator([problem](std::string& value) { return problem(value); }, std::move(description));
}

}  // namespace pellumo::cli
