/*
 * Empties the subscriber list of every event the class declares. The lists are static and outlive
 * any scene, so an event added to the header needs its own line here, or its old handlers survive
 * a reset.
 */
#include "core/GameEvents.h"

void GameEvents::ClearAll() {
  onRemoveKeyEvent.Clear();
  onAddCoinsEvent.Clear();
  onAdsRemoveEvent.Clear();
  onBuyPackEvent.Clear();
  onWrongAnswerEvent.Clear();
  onUnlockStickerEvent.Clear();
  onPlayAudioEvent.Clear();
  onEventSystemChangedEvent.Clear();
  onHideHomePageEvent.Clear();
  onBoosterVideoEvent.Clear();
  onFreeCoinsVideoEvent.Clear();
  onChangeTargetParticleEvent.Clear();
  onShowParticleEvent.Clear();
  onParticleFinishedEvent.Clear();
  onNextTutorialEvent.Clear();
  onInternetChangedEvent.Clear();
  onDailyMissionTimedOutEvent.Clear();
  onTimeRemainingUpdatedEvent.Clear();
  onChangeFakeFooterEvent.Clear();
  onUpdatedNextMissionTimeEvent.Clear();
  onNextDailyMissionStartedEvent.Clear();
}
