#pragma once
// The game's process-wide events. Publishers raise an event through its static operation;
// views and managers subscribe while they are enabled. Publishers never know their listeners.
// Every handler runs synchronously on the raising (main) thread, before the raise returns.
#include "framework/events/Event.h"

namespace ADVFramework {
class Node;
}
struct PackHeaderData;
enum class SFXState : int;
enum class TutorialState : int;

// Declares one event: its handler type, its subscribe and unsubscribe operations, and the
// private list behind them.
#define GAME_EVENT(field, ...)                                             \
 public:                                                                   \
  using field##Handler = ::ADVFramework::Delegate<__VA_ARGS__>;            \
  static void add_##field(field##Handler h) { field.Add(std::move(h)); }   \
  static void remove_##field(const field##Handler& h) { field.Remove(h); } \
  static size_t field##Count() { return field.Count(); }                   \
                                                                           \
 private:                                                                  \
  static inline ::ADVFramework::Event<__VA_ARGS__> field;

class GameEvents {
  GAME_EVENT(onRemoveKeyEvent)
  GAME_EVENT(onAddCoinsEvent, int)
  GAME_EVENT(onAdsRemoveEvent, bool)
  GAME_EVENT(onBuyPackEvent, const PackHeaderData&)
  GAME_EVENT(onWrongAnswerEvent)
  GAME_EVENT(onUnlockStickerEvent, int)
  GAME_EVENT(onPlayAudioEvent, SFXState)
  GAME_EVENT(onEventSystemChangedEvent, bool)
  GAME_EVENT(onHideHomePageEvent)
  GAME_EVENT(onBoosterVideoEvent)
  GAME_EVENT(onFreeCoinsVideoEvent)
  GAME_EVENT(onChangeTargetParticleEvent, ADVFramework::Node*)
  GAME_EVENT(onShowParticleEvent, int, ADVFramework::Node*)
  GAME_EVENT(onParticleFinishedEvent)
  GAME_EVENT(onNextTutorialEvent, TutorialState)
  GAME_EVENT(onInternetChangedEvent, bool)
  // Declared for their listeners; nothing in the game raises them.
  GAME_EVENT(onDailyMissionTimedOutEvent)
  GAME_EVENT(onTimeRemainingUpdatedEvent, int)
  GAME_EVENT(onChangeFakeFooterEvent)
  GAME_EVENT(onUpdatedNextMissionTimeEvent, int)
  GAME_EVENT(onNextDailyMissionStartedEvent)

 public:
  GameEvents() = delete;

  static void OnRemoveKey() { onRemoveKeyEvent.Raise(); }
  static void OnAddCoins(int coin) { onAddCoinsEvent.Raise(coin); }
  static void OnToggleAds(bool adsRemoved) { onAdsRemoveEvent.Raise(adsRemoved); }
  static void OnBuyPack(const PackHeaderData& packHeader) { onBuyPackEvent.Raise(packHeader); }
  static void OnWrongAnswer() { onWrongAnswerEvent.Raise(); }
  static void OnUnlockSticker(int index) { onUnlockStickerEvent.Raise(index); }
  static void OnAudioPlay(SFXState state) { onPlayAudioEvent.Raise(state); }
  static void OnEventSystemChanged(bool changed) { onEventSystemChangedEvent.Raise(changed); }
  static void OnHideHomePage() { onHideHomePageEvent.Raise(); }
  static void OnBoosterVideoUpdated() { onBoosterVideoEvent.Raise(); }
  static void OnFreeCoinsVideoUpdated() { onFreeCoinsVideoEvent.Raise(); }
  static void OnChangeTargetParticle(ADVFramework::Node* target) { onChangeTargetParticleEvent.Raise(target); }
  static void OnShowCoinParticle(int amount, ADVFramework::Node* startPos) {
    onShowParticleEvent.Raise(amount, startPos);
  }
  static void OnParticleFinished() { onParticleFinishedEvent.Raise(); }
  static void OnNextTutorial(TutorialState state) { onNextTutorialEvent.Raise(state); }
  static void OnInternetChanged(bool internet) { onInternetChangedEvent.Raise(internet); }
  static void OnDailyMissionTimedOut() { onDailyMissionTimedOutEvent.Raise(); }
  static void OnTimeRemainingUpdated(int timeRemainingInSeconds) {
    onTimeRemainingUpdatedEvent.Raise(timeRemainingInSeconds);
  }
  static void OnChangeFakeFooterBanner() { onChangeFakeFooterEvent.Raise(); }
  static void OnUpdatedNextMissionTime(int seconds) { onUpdatedNextMissionTimeEvent.Raise(seconds); }
  static void OnNextDailyMissionStarted() { onNextDailyMissionStartedEvent.Raise(); }

  // Drops every subscription (a fresh process state for tests and a full game reset).
  static void ClearAll();
};

#undef GAME_EVENT
