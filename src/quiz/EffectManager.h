#pragma once
// The coin effects: coins paid to the player burst out where they were earned and fly to the
// coin counter on screen (the target the current screen names). Each coin raises OnAddCoins
// with its share as it lands, and the last coin of a burst raises OnParticleFinished, so the
// counter counts up coin by coin and ends on the real total. Spending (a negative amount), or
// a payment with no counter or no place to start from, lands at once.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "framework/scene/Behaviour.h"
#include "framework/scene/Geometry.h"

namespace ADVFramework {
class Node;
class ObjectPool;
}  // namespace ADVFramework

class EffectManager : public ADVFramework::Behaviour {
 public:
  static constexpr int kMaxCoins = 10;  // coins a burst shows at most

  EffectManager();
  ~EffectManager() override;

  void Init();
  bool Initialized() const { return initialized; }

  void OnShowCoinParticle(int amount, ADVFramework::Node* startPos);
  void OnChangeTargetParticle(ADVFramework::Node* target) { target_ = target; }
  ADVFramework::Node* Target() const { return target_; }
  int FlyingCoins() const { return static_cast<int>(coins_.size()); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update(float dt) override;

 private:
  struct Coin {
    ADVFramework::Node* node = nullptr;
    ADVFramework::Vec2 from, scatter;
    float delay = 0;  // seconds before it starts
    float age = 0;
    int value = 0;
    uint64_t burst = 0;
    int index = 0;
    bool lastOfBurst = false;
  };
  void Land(Coin& coin);
  void Place(Coin& coin, ADVFramework::Vec2 centre, float size);
  ADVFramework::Vec2 TargetCentre() const;

  bool initialized = false;
  bool listening_ = false;
  ADVFramework::Node* target_ = nullptr;
  std::unique_ptr<ADVFramework::ObjectPool> pool_;
  std::vector<Coin> coins_;
  uint64_t bursts_ = 0;
  std::mt19937 random_{std::random_device{}()};
};
