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
#include "data/OnlineData.h"

OnlineData MergeCloudSaves(const OnlineData& a, const OnlineData& b);

Pack MergePack(const Pack& a, const Pack& b);
Sticker MergeSticker(const Sticker& a, const Sticker& b);
