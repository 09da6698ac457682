/*
 * Binds the title bar and the subclass's children in one pass, then makes Back switch to the Home
 * state.
 */
#include "home/HeaderScreenView.h"

#include "core/Main.h"
#include "framework/scene/Node.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

bool HeaderScreenView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  auto* back = bind.Require<Button>("Header/Back");
  title_ = bind.Require<Text>("Header/Title");
  bind.RequireChild("Body");
  BindMore(bind);
  // Checked after BindMore so its children are covered too, and before back is dereferenced.
  if (!bind.Check(error)) return false;
  back->onClick.AddListener([this] { main_->gameStateManager.ChangeState(GameState::Home); });
  return true;
}
