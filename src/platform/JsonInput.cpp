/*
 * Parses JSON text with simdjson and checks the kind of its top value, giving either a fault code
 * or, through the second overload, true or false with an error worded by the caller.
 */
#include "platform/JsonInput.h"

namespace platform {

JsonFault ParseJson(simdjson::dom::parser& parser, std::string_view text, JsonTop top, simdjson::dom::element& root,
                    std::string* reason) {
  // The text is copied into padded room first: the parser reads a little past its end.
  if (auto err = parser.parse(text.data(), text.size(), true).get(root); err != simdjson::SUCCESS) {
    if (reason) *reason = simdjson::error_message(err);
    return JsonFault::NotJson;
  }
  switch (top) {
    case JsonTop::Any:
      return JsonFault::None;
    case JsonTop::Object:
      // The text [1,2] with Object gives WrongTop, though root is already set to the array; a bare
      // number passes only Any.
      return root.is_object() ? JsonFault::None : JsonFault::WrongTop;
    case JsonTop::Array:
      return root.is_array() ? JsonFault::None : JsonFault::WrongTop;
  }
  return JsonFault::WrongTop;
}

bool ParseJson(simdjson::dom::parser& parser, std::string_view text, JsonTop top, simdjson::dom::element& root,
               std::string* error, std::string_view notJson, std::string_view wrongTop) {
  std::string reason;
  switch (ParseJson(parser, text, top, root, &reason)) {
    case JsonFault::None:
      return true;
    case JsonFault::NotJson:
      // The two texts are joined as they are, so notJson must bring its own separator, such as a
      // trailing colon and space.
      if (error) *error = std::string(notJson) + reason;
      return false;
    case JsonFault::WrongTop:
      if (error) *error = std::string(wrongTop);
      return false;
  }
  return false;
}

}  // namespace platform
