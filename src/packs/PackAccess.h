#pragma once
// What another system asks of the pack system: a pack's record and header, whether the
// catalogue set it aside, and opening one. PackSystem is the one.
#include <cstdint>

struct Pack;
struct PackHeaderData;

class PackAccess {
 public:
  // Null for an id the player has no record of.
  virtual Pack* GetPack(int64_t packId) = 0;
  virtual const Pack* GetPack(int64_t packId) const = 0;
  // Null for an id the catalogue does not list.
  virtual const PackHeaderData* GetPackHeader(int64_t packId) const = 0;
  virtual bool IsPackIgnored(int64_t packId) const = 0;
  // Makes the pack current, then opens it (its popup, or the download).
  virtual void SetPack(int64_t packId) = 0;
  virtual void OpenPack() = 0;

 protected:
  ~PackAccess() = default;
};
