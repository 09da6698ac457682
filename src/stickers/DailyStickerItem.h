#pragma once
// A daily mission's place in the sticker book: a medal sticker for a mission won, a faded one
// for a mission missed, today's mission's pack, or a lock for the days to come.
//
// Template children: Back (image), Picture (image), Emblem (text), Day (text).
#include <string>

#include "framework/scene/Behaviour.h"
#include "home/DailyMissionSystem.h"

class DailyStickerItem : public ADVFramework::Behaviour {
 public:
  void Render(DailyState state, int day, const std::string& packIconKey);
  DailyState State() const { return state_; }

 private:
  DailyState state_ = DailyState::NONE;
};
