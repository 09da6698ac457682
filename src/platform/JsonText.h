#pragma once
// JSON string literals, shared by every writer of JSON text (records, the devkit's logs), so a
// string is escaped one way everywhere.
#include <string>
#include <string_view>

namespace platform {

// Appends `s` as a quoted JSON string: quotes, backslashes and control characters escaped;
// bytes that are not well-formed UTF-8 become U+FFFD, so the text always parses.
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace platform
