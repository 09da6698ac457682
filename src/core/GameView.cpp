/*
 * Ties a view to the state machine through its view table row: the row's first state, read as
 * popup or full screen, decides the opening sound, who owns the back key and what it does.
 * Initialize must come first, since IsTopmost and OnBackKey dereference main_.
 */
#include "core/GameView.h"

#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/GameParameter.h"
#include "core/Main.h"
#include "core/SFXState.h"
#include "core/ViewTable.h"
#include "framework/anim/Animator.h"
#include "framework/input/InputManager.h"
#include "framework/scene/Node.h"

bool GameView::Initialize(Main& main, std::string* error) {
  main_ = &main;
  return true;
}

void GameView::Show() {
  // Tested before SetActive, which would make IsShown true; showing an open popup again stays
  // silent.
  if (PopUpState() != GameState::None && !IsShown()) GameEvents::OnAudioPlay(SFXState::PopUp);
  GetNode().SetActive(true);
  auto* animator = GetNode().GetBehaviour<ADVFramework::Animator>();
  if (animator && animator->Controller() && animator->Controller()->FindState("In")) animator->Play("In");
}

void GameView::Hide() { GetNode().SetActive(false); }

bool GameView::IsShown() const { return GetNode().ActiveSelf(); }

GameState GameView::TableState() const {
  // The flag is separate from the pointer so that a failed lookup, a null entry, is remembered
  // too.
  if (!entryLooked_) {
    entry_ = FindViewEntry(typeid(*this));
    entryLooked_ = true;
  }
  return entry_ ? entry_->firstState : GameState::None;
}

GameState GameView::PopUpState() const {
  const GameState state = TableState();
  return IsPopUpState(state) ? state : GameState::None;
}

GameState GameView::ScreenState() const {
  const GameState state = TableState();
  return IsPopUpState(state) ? GameState::None : state;
}

bool GameView::IsTopmost() const {
  const GameStateManager& states = main_->gameStateManager;
  GameState top = states.GetCurrentPopUpState();
  if (PopUpState() != GameState::None) return top == PopUpState();
  // The None test keeps a view without a row from matching while currentState is itself None.
  return ScreenState() != GameState::None && top == GameState::None && states.currentState == ScreenState();
}

void GameView::OnBackKey() {
  if (PopUpState() != GameState::None) main_->gameStateManager.PopStatePopUp();
  else if (ScreenState() != GameState::Home) main_->gameStateManager.ChangeState(GameState::Home);
}

void GameView::Update(float dt) {
  if (!main_ || !ADV::HasInput()) return;
  ADVFramework::InputManager& input = ADV::Input();
  if (!input.BackPressed() || !GameParameter::isInteractable || !IsTopmost()) return;
  // Closing a popup can make the view beneath topmost, and without this its Update later in the
  // same frame could answer the same press.
  input.ConsumeBack();
  OnBackKey();
}
