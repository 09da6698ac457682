#include "ServerArgs.h"

#include <charconv>

namespace pellumo::tools {

const char kServerUsage[] =
    "usage: pellumo-server --content DIR --port N [--fault SPEC ...]\n"
    "  --content DIR   the folder whose files are served\n"
    "  --port N        the port on 127.0.0.1 (0: any free port)\n"
    "  --fault SPEC    kind:prefix[:value][:xN], kind one of delay (ms), status (code),\n"
    "                  truncate (bytes sent), alter (byte offset), hang (no value);\n"
    "                  e.g. delay:/bundles/:2000  status::503:x2  hang:/bundles/\n"
    "  while running: POST a SPEC to /__fault to add one, POST to /__fault/clear to clear\n";

std::optional<ServerArgs> ParseServerArgs(const std::vector<std::string_view>& args, std::string* error) {
  auto fail = [&](std::string message) -> std::optional<ServerArgs> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  ServerArgs out;
  bool haveContent = false, havePort = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    if (name == "--help" || name == "-h") {
      out.help = true;
      return out;
    }
    if (name != "--content" && name != "--port" && name != "--fault") return fail("unknown option: " + std::string(name));
    if (i + 1 >= args.size()) return fail(std::string(name) + " needs a value");
    std::string_view value = args[++i];
    if (name == "--content") {
      if (haveContent) return fail("--content given twice");
      if (value.empty()) return fail("--content needs a folder");
      out.contentDir = std::string(value);
      haveContent = true;
    } else if (name == "--port") {
      if (havePort) return fail("--port given twice");
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out.port);
      if (value.empty() || value.front() == '-' || ec != std::errc() || end != value.data() + value.size() ||
          out.port > 65535)
        return fail("--port needs a number from 0 to 65535, not \"" + std::string(value) + "\"");
      havePort = true;
    } else {
      std::string faultError;
      auto fault = DevServer::ParseFault(value, &faultError);
      if (!fault) return fail(faultError);
      out.faults.push_back(*fault);
    }
  }
  if (!haveContent) return fail("--content DIR is required");
  if (!havePort) return fail("--port N is required");
  return out;
}

}  // namespace pellumo::tools
