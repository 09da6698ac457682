#pragma once
// JSON that comes from outside the code (settings, remote values, pushes, the reminder schedule,
// view templates, requests to the dev server, stored records) is parsed, and its top level
// checked, here: each reader then starts from a value of the kind it expects.
#include <simdjson.h>

#include <string>
#include <string_view>

namespace platform {

// What the top level of a text must be.
enum class JsonTop { Any, Object, Array };

// What was wrong with a text.
enum class JsonFault { None, NotJson, WrongTop };

// Parses `text` with `parser` into `root` (valid until the parser parses again) and checks that
// its top is `top`. On NotJson `reason` (when given) holds the parser's words.
JsonFault ParseJson(simdjson::dom::parser& parser, std::string_view text, JsonTop top, simdjson::dom::element& root,
                    std::string* reason = nullptr);

// The same, answering true when the text is usable; otherwise `error` (when given) is `notJson`
// followed by the parser's words, or `wrongTop`.
bool ParseJson(simdjson::dom::parser& parser, std::string_view text, JsonTop top, simdjson::dom::element& root,
               std::string* error, std::string_view notJson, std::string_view wrongTop);

}  // namespace platform
