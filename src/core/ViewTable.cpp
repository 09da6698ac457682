/*
 * Finds rows by scanning the table from the top; the first match wins.
 */
#include "core/ViewTable.h"

const ViewEntry* FindViewEntry(const std::type_info& type) {
  for (const ViewEntry& e : ViewTable())
    if (*e.type == type) return &e;
  return nullptr;
}

const ViewEntry* ViewEntryFor(GameState state) {
  for (const ViewEntry& e : ViewTable())
    if (e.Shows(state)) return &e;
  return nullptr;
}

// The entry must be a reference into the table, not a copy.
std::size_t RowOf(const ViewEntry& entry) { return static_cast<std::size_t>(&entry - ViewTable().data()); }
