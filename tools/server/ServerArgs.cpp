/*
 * Reads the server's command line with CLI11 into a ServerArgs, or into an error text. Parsing
 * writes to the struct's fields once each option's own check has passed, and a final callback
 * tests what no single option can. Failures of either kind are thrown and caught in one place,
 * where they become the null result.
 */
#include "ServerArgs.h"

#include <algorithm>

namespace pellumo::tools {

// The options keep references into `a`, so it must outlive the parsing. Its values at this call
// also go into the help as defaults.
void AddServerOptions(CLI::App& app, ServerArgs& a) {
  cli::Configure(app);
  // CLI11 takes an empty string from a check as a pass and other text as the error. An empty
  // folder is refused because the final callback knows an absent option by its empty string.
  auto* content =
      app.add_option("--content", a.contentDir, "serve this built folder (OUT/www of pellumo-content build)")
          ->type_name("DIR")
          ->check(cli::Check("", [](const std::string& v) { return v.empty() ? "needs a folder" : ""; }));
  auto* source = app.add_option("--source", a.sourceDir,
                                "or build this content source (with this server's address as base URL), serve the "
                                "build, and build again when a source file changes")
                     ->type_name("DIR")
                     ->check(cli::Quiet(CLI::ExistingDirectory));
  // Giving both is an error here and giving neither is one in the callback, so a successful parse
  // leaves exactly one.
  content->excludes(source);
  app.add_option("--signing-key", a.signingKeyFile,
                 "with --source: the secret key file the build's catalogue is signed with (default, in a "
                 "checkout of the sources: the development key, config/catalogue.dev.key, which the dev "
                 "settings trust)")
      ->type_name("FILE")
      ->needs(source);
  app.add_option("--port", a.port, "the port on 127.0.0.1 (0: any free port)")
      ->type_name("N")
      ->required()
      ->check(cli::Quiet(CLI::Range(0, 65535)));
  app.add_option_function<std::vector<std::string>>(
         "--fault",
         [&a](const std::vector<std::string>& texts) {
           // The check below runs first and refuses texts that do not parse, so the optional holds
           // a value here. Order counts, as the first match wins: status:/vexo/:503:x2 followed by
           // delay:/vexo/:2000 answers 503 twice, then delays.
           for (const auto& text : texts) a.faults.push_back(*DevServer::ParseFault(text, nullptr));
         },
         "a fault, kind:prefix[:value][:xN]: delay (ms), status (code), truncate (bytes sent), alter (byte "
         "offset), hang, slow (bytes a second); repeatable")
      ->type_name("FAULT")
      ->check(cli::Check("", [](const std::string& text) {
        std::string why;
        return DevServer::ParseFault(text, &why) ? std::string() : why;
      }));
  // At least 1, whereas the two timeouts below accept 0 to switch themselves off.
  app.add_option("--max-connections", a.maxConnections,
                 "connections open at once; more wait (default " + std::to_string(a.maxConnections) + ")")
      ->type_name("N")
      ->check(cli::Quiet(CLI::Range(1u, 100000u)));
  app.add_option("--idle-timeout", a.idleTimeoutSeconds,
                 "seconds of silence before a connection is closed (default " + std::to_string(a.idleTimeoutSeconds) +
                     "; 0: never)")
      ->type_name("S")
      ->check(cli::Quiet(CLI::Range(0u, 86400u)));
  app.add_option("--header-timeout", a.headerTimeoutSeconds,
                 "seconds a connection has to send a whole request header (default " +
                     std::to_string(a.headerTimeoutSeconds) + "; 0: no limit)")
      ->type_name("S")
      ->check(cli::Quiet(CLI::Range(0u, 86400u)));
  app.add_option("--threads", a.threads, "threads serving the connections (default " + std::to_string(a.threads) + ")")
      ->type_name("N")
      ->check(cli::Quiet(CLI::Range(1u, 256u)));
  app.footer(
      "Faults, e.g. delay:/bundles/:2000, status:/vexo/:503:x2, truncate:/bundles/5:100, hang:/bundles/, "
      "slow:/vexo/:2000.\n"
      "While it runs, POST {\"fault\":\"FAULT\"} to /__fault to add one, or POST to /__fault/clear to clear them.\n"
      "POST {\"push\":{...}} or {\"action\":\"URL\"} to /__engagement: the game started with\n"
      "--engagement-url takes it as a push or an in-app message's link.\n"
      "Those POSTs are taken only as Content-Type: application/json, with a loopback Host and no Origin\n"
      "or a loopback one, so that no web page can send them (403 or 415 otherwise).");
  // Runs after the options are read; its error is a CLI::Error too, so ParseServerArgs reports it
  // alike.
  app.callback([&a] {
    if (a.contentDir.empty() && a.sourceDir.empty()) throw CLI::RequiredError("--content DIR or --source DIR");
  });
}

std::optional<ServerArgs> ParseServerArgs(const std::vector<std::string_view>& args, std::string* error) {
  ServerArgs out;
  CLI::App app("", "pellumo-server");
  AddServerOptions(app, out);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::Error& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  return out;
}

}  // namespace pellumo::tools
