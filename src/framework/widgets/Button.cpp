/*
 * Gates clicks on the button's state and the groups above it, then runs the listeners.
 */
#include "framework/widgets/Button.h"

#include <algorithm>

#include "framework/scene/Node.h"
#include "framework/widgets/CanvasGroup.h"

namespace ADVFramework {

Button::ClickEvent::Id Button::ClickEvent::AddListener(std::function<void()> listener) {
  // Ids count up from 1 and are not reused, so removing a stale id does nothing.
  listeners_.emplace_back(next_, std::move(listener));
  return next_++;
}

void Button::ClickEvent::RemoveListener(Id id) {
  std::erase_if(listeners_, [id](auto& l) { return l.first == id; });
}

void Button::ClickEvent::Invoke() const {
  auto snapshot = listeners_;
  // Calling an empty std::function would throw, so those are skipped.
  for (auto& [id, fn] : snapshot)
    if (fn) fn();
}

bool Button::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && CanvasGroup::AllowsInteraction(GetNode());
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace ADVFramework
