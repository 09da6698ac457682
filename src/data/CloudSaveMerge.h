#pragma once
// Joining two copies of one player's save (this device's and the cloud's) so that a restore
// never loses progress: the result is the same whichever copy comes first, and joining it with
// either copy again changes nothing. Pure: no store, no clock.
//
// - a copy of a higher saveGeneration (a deliberate reset) replaces one of a lower outright;
// - coins: per-device earned and spent totals, each the larger; the balance is their sum of
//   earned less spent;
// - answered questions and revealed letters: unions; levels, finished flags and pack counters:
//   the most progress;
// - stickers: unions, unlocked and seen the most progressed;
// - settings: the copy whose settingsTime is later;
// - one-way flags: either; pacing counters: the larger; lists: sorted unions.
#include <map>
#include <vector>

#include "data/OnlineData.h"

OnlineData MergeCloudSaves(const OnlineData& a, const OnlineData& b);

Pack MergePack(const Pack& a, const Pack& b);
Sticker MergeSticker(const Sticker& a, const Sticker& b);

// The merged records in this device's order, then the merged copy's others. A local record the
// merge dropped (a newer generation's copy lacks it) starts again: a fresh one with its id.
template <typename T, typename Id>
std::vector<T> InLocalOrder(const std::vector<T>& local, const std::vector<T>& merged, Id T::*id) {
  std::map<Id, const T*> byId;
  for (const T& m : merged) byId[m.*id] = &m;
  std::vector<T> out;
  out.reserve(local.size() + merged.size());
  for (const T& l : local) {
    auto it = byId.find(l.*id);
    if (it == byId.end()) {
      T fresh;
      fresh.*id = l.*id;
      out.push_back(fresh);
    } else {
      out.push_back(*it->second);
      byId.erase(it);
    }
  }
  for (const T& m : merged)
    if (byId.count(m.*id)) out.push_back(m);
  return out;
}
