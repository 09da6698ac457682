#pragma once
// Array, list and map conversion on top of the record serializer, which by itself reads and
// writes single records only.
//
// Note the asymmetry the stored texts rely on: FromJSON takes a bare array ("[...]"), while
// ToJSON writes the wrapped form ({"array":[...]}), so FromJSON(ToJSON(x)) does not give x back.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json/Record.h"
#include "framework/log/Logger.h"

namespace ADVFramework::Utilities {

template <class T>
struct JsonWrapper {
  std::vector<T> array;
  ADV_FIELDS(JsonWrapper, array)
};

template <class T1, class T2>
struct JsonDictItem {
  T1 key{};
  T2 val{};
  JsonDictItem() = default;
  JsonDictItem(T1 k, T2 v) : key(std::move(k)), val(std::move(v)) {}
  ADV_FIELDS(JsonDictItem, key, val)
};

class JsonHelper {
 public:
  // The elements of a bare JSON array; nullopt (with a message) when the text cannot be read.
  // A text that names no array ("null") gives no elements.
  template <class T>
  static std::optional<std::vector<T>> FromJSON(std::string_view json, std::string* error = nullptr) {
    std::string wrapped;
    wrapped.reserve(json.size() + 10);
    wrapped += "{\"array\":";
    wrapped += json;
    wrapped += '}';
    auto w = Json::FromJson<JsonWrapper<T>>(wrapped, error);
    if (!w) return std::nullopt;
    return std::move(w->array);
  }

  template <class T>
  static std::optional<std::vector<T>> FromJSONList(std::string_view json, std::string* error = nullptr) {
    return FromJSON<T>(json, error);
  }

  // A map from an array of {"key":..,"val":..} items, added in array order. A key that comes
  // twice fails the whole reading (nullopt), as a map cannot hold it twice.
  template <class T1, class T2, class Map = std::map<T1, T2>>
  static std::optional<Map> FromJSONDict(std::string_view json, std::string* error = nullptr) {
    auto items = FromJSON<JsonDictItem<T1, T2>>(json, error);
    if (!items) return std::nullopt;
    Map out;
    for (auto& item : *items) {
      if (!out.emplace(item.key, std::move(item.val)).second) {
        if (error) *error = "an item with the same key has already been added";
        Logger::Error("JsonHelper.FromJSONDict: an item with the same key has already been added");
        return std::nullopt;
      }
    }
    return out;
  }

  // "" for no or an empty array; otherwise {"array":[...]}.
  template <class T>
  static std::string ToJSON(const std::vector<T>* arr) {
    return arr ? ToJSON(*arr) : std::string();
  }
  template <class T>
  static std::string ToJSON(const std::vector<T>& arr) {
    if (arr.empty()) return {};
    JsonWrapper<T> w;
    w.array = arr;
    return Json::ToJson(w);
  }

  // "" for no or an empty map; otherwise one item per entry, in the map's order.
  template <class Map>
  static std::string ToJSONDict(const Map* map) {
    return map ? ToJSONDict(*map) : std::string();
  }
  template <class Map>
  static std::string ToJSONDict(const Map& map) {
    using K = std::decay_t<decltype(map.begin()->first)>;
    using V = std::decay_t<decltype(map.begin()->second)>;
    if (map.empty()) return {};
    std::vector<JsonDictItem<K, V>> items;
    items.reserve(map.size());
    for (const auto& [k, v] : map) items.emplace_back(k, v);
    return ToJSON(items);
  }

  // The length in characters of the record's JSON text.
  template <Json::Record T>
  static int LogJSON(const T& obj) {
    std::string text = Json::ToJson(obj);
    int chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return chars;
  }
};

}  // namespace ADVFramework::Utilities
