#pragma once
// A tappable node. Taps arrive through the InputRouter; code and the QA driver can press it
// with Click(), which does nothing while the button could not be tapped either.
#include <functional>
#include <vector>

#include "framework/scene/Behaviour.h"

namespace ADVFramework {

class Button : public Behaviour {
 public:
  // Listeners run in the order they were added; the list is copied before a click runs, so a
  // listener may add or remove listeners (changes apply from the next click).
  class ClickEvent {
   public:
    using Id = size_t;
    Id AddListener(std::function<void()> listener);
    void RemoveListener(Id id);
    void RemoveAllListeners() { listeners_.clear(); }
    size_t Count() const { return listeners_.size(); }
    void Invoke() const;

   private:
    std::vector<std::pair<Id, std::function<void()>>> listeners_;
    Id next_ = 1;
  };

  bool interactable = true;
  ClickEvent onClick;

  // Active and enabled, its own flag set, and no canvas group above it turned off.
  bool IsInteractable() const;
  // Runs onClick when interactable; returns whether it ran.
  bool Click();

  // Held down by a pointer that has not been released or dragged away yet.
  bool Pressed() const { return pressed_; }
  void SetPressed(bool pressed) { pressed_ = pressed; }

 protected:
  void OnDisable() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

}  // namespace ADVFramework
