// The dev server's control requests come from anything that can reach the port: a developer's
// tool, or a web page they visit. The input is four header values and a body, separated by
// newlines: Host, Origin, Content-Type (an empty line is an absent header) and the body of a
// POST /__fault. A request is let through only with a loopback Host, no Origin or a loopback
// one, and JSON; a fault read from a body reads back the same from its text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "DevServer.h"

namespace {

using pellumo::tools::DevServer;

// A header value as the server is handed it: a C string, so never past a NUL.
std::string NextLine(std::string_view& rest) {
  const size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return std::string(line.substr(0, line.find('\0')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string host = NextLine(rest), origin = NextLine(rest), type = NextLine(rest);
  const std::string body(rest);
  const char* hostHeader = host.empty() ? nullptr : host.c_str();
  const char* originHeader = origin.empty() ? nullptr : origin.c_str();
  const char* typeHeader = type.empty() ? nullptr : type.c_str();

  const bool loopbackHost = DevServer::IsLoopbackHost(host);
  const bool loopbackOrigin = DevServer::IsLoopbackOrigin(origin);
  if (loopbackOrigin) {
    const std::string_view o = origin;
    if (o.find("://") == std::string_view::npos || o.find('@') != std::string_view::npos) std::abort();
  }
  if (loopbackHost && host.find_first_of("/@?#") != std::string::npos) std::abort();

  for (std::string_view method : {"GET", "POST"}) {
    const auto refusal = DevServer::CheckControlRequest(method, hostHeader, originHeader, typeHeader);
    const bool hostOk = hostHeader && loopbackHost;
    const bool originOk = !originHeader || loopbackOrigin;
    if (!hostOk || !originOk) {
      if (!refusal || refusal->status != 403) std::abort();
    } else if (method == "GET") {
      if (refusal) std::abort();
    } else if (refusal) {
      if (refusal->status != 415) std::abort();
    } else if (!typeHeader) {
      std::abort();  // a POST goes on only as JSON
    }
    if (refusal && (refusal->why.empty() || refusal->why.size() > 1000)) std::abort();
  }

  std::string error;
  if (auto fault = DevServer::FaultFromJson(body, &error)) {
    const std::string text = DevServer::FaultText(*fault);
    auto again = DevServer::ParseFault(text, &error);
    if (!again || again->kind != fault->kind || again->pathPrefix != fault->pathPrefix || again->value != fault->value)
      std::abort();
    if (!fault->pathPrefix.empty() && fault->pathPrefix.front() != '/') std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
