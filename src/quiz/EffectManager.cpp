/*
 * Animates a payment as up to ten coins that scatter from where they were earned and then fly to
 * the target node. Coins waiting, scattering or flying sit in coins_; Update ages them and hands
 * each one to Land, which returns its node to the pool and raises the events that the counter
 * listens to. A payment that cannot fly raises the same events at once, so listeners get the full
 * amount either way. The event subscriptions last from OnEnable to OnDisable.
 */
#include "quiz/EffectManager.h"

#include <algorithm>
#include <cmath>

#include "core/GameEvents.h"
#include "core/SFXState.h"
#include "framework/pool/ObjectPool.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Text.h"

using namespace ADVFramework;

namespace {

constexpr float kBurst = 0.28f;    // seconds spreading out from where they were earned
constexpr float kFlight = 0.55f;   // seconds flying to the counter
// With ten coins the last one waits 9 * 0.06 = 0.54 s and lands 0.83 s later, about 1.37 s after
// the payment.
constexpr float kStagger = 0.06f;  // seconds between two coins
constexpr float kStartSize = 60, kEndSize = 38;

Vec2 Centre(const Node& n) {
  const Rect r = n.WorldRect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

float EaseOut(float u) { return 1 - (1 - u) * (1 - u); }
float EaseIn(float u) { return u * u; }

}  // namespace

EffectManager::EffectManager()
    : pool_(std::make_unique<ObjectPool>("Coin", [](Node& parent) {
        Node* coin = parent.CreateChild("Coin");
        auto* glyph = coin->AddBehaviour<Text>();
        glyph->text = "\U0001FA99";
        glyph->hAlign = HAlign::Center;
        glyph->vAlign = VAlign::Middle;
        return coin;
      })) {}

EffectManager::~EffectManager() = default;

void EffectManager::Init() {
  initialized = true;
  // The coins fly over the whole canvas.
  GetNode().rect = RectTransform::Fill();
}

void EffectManager::OnEnable() {
  if (listening_) return;
  GameEvents::add_onShowParticleEvent(
      GameEvents::onShowParticleEventHandler::Bind<&EffectManager::OnShowCoinParticle>(this));
  GameEvents::add_onChangeTargetParticleEvent(
      GameEvents::onChangeTargetParticleEventHandler::Bind<&EffectManager::OnChangeTargetParticle>(this));
  listening_ = true;
}

void EffectManager::OnDisable() {
  if (!listening_) return;
  GameEvents::remove_onShowParticleEvent(
      GameEvents::onShowParticleEventHandler::Bind<&EffectManager::OnShowCoinParticle>(this));
  GameEvents::remove_onChangeTargetParticleEvent(
      GameEvents::onChangeTargetParticleEventHandler::Bind<&EffectManager::OnChangeTargetParticle>(this));
  listening_ = false;
  // Coins in the air land at once: the counter must not miss them.
  while (!coins_.empty()) {
    // Copied out before the erase, which would destroy the element that Land still has to read.
    Coin coin = coins_.front();
    coins_.erase(coins_.begin());
    Land(coin);
  }
}

// The zero point stands in for a missing target; Update lands its coins before flying them there.
Vec2 EffectManager::TargetCentre() const { return target_ ? Centre(*target_) : Vec2{}; }

void EffectManager::OnShowCoinParticle(int amount, Node* startPos) {
  const bool canFly = amount > 0 && target_ && target_->ActiveInHierarchy() && startPos && IsActiveAndEnabled();
  if (!canFly) {
    GameEvents::OnAddCoins(amount);
    GameEvents::OnParticleFinished();
    return;
  }
  // An amount under kMaxCoins shows one coin per unit, worth 1 each; larger amounts are split. For
  // 23, ten coins carry 23 / 10 = 2 each and the last one 2 + 3 = 5.
  const int count = std::clamp(amount, 1, kMaxCoins);
  const uint64_t burst = ++bursts_;
  const Vec2 from = Centre(*startPos);
  std::uniform_real_distribution<float> angle(0, 6.2831853f), radius(40, 130);
  for (int i = 0; i < count; ++i) {
    Coin coin;
    coin.node = pool_->Get(GetNode());
    if (!coin.node) break;
    const float a = angle(random_), r = radius(random_);
    coin.from = from;
    // The vertical offset is cut to 70 percent, so the coins spread over a flattened ring: 40 to
    // 130 sideways, 28 to 91 up or down.
    coin.scatter = {from.x + std::cos(a) * r, from.y + std::sin(a) * r * 0.7f};
    coin.delay = kStagger * static_cast<float>(i);
    // Each coin carries its share; the last one carries what does not divide evenly.
    coin.value = amount / count + (i == count - 1 ? amount % count : 0);
    coin.burst = burst;
    coin.index = i;
    coin.lastOfBurst = i == count - 1;
    Place(coin, from, 0);
    coins_.push_back(coin);
  }
}

// Positions by centre although the rect is set from its top left corner, so a coin grows and
// shrinks in place. Size 0 keeps a waiting coin out of sight.
void EffectManager::Place(Coin& coin, Vec2 centre, float size) {
  coin.node->rect = RectTransform::TopLeft({centre.x - size / 2, centre.y - size / 2}, {size, size});
  coin.node->GetBehaviour<Text>()->fontSize = size * 0.8f;
}

void EffectManager::Update(float dt) {
  if (coins_.empty()) return;
  // Read again each frame, so coins in the air follow a counter that moves or is replaced.
  const Vec2 to = TargetCentre();
  for (size_t i = 0; i < coins_.size();) {
    Coin& coin = coins_[i];
    coin.age += dt;
    const float t = coin.age - coin.delay;
    // Losing the target lands every coin on the next update, waiting ones included, so their value
    // still arrives.
    if (t >= kBurst + kFlight || !target_) {
      Coin landed = coin;
      coins_.erase(coins_.begin() + static_cast<std::ptrdiff_t>(i));
      Land(landed);
      // The erase moved the next coin into slot i, so i must not advance here.
      continue;
    }
    if (t < 0) {
      Place(coin, coin.from, 0);
    } else if (t < kBurst) {
      const float u = EaseOut(t / kBurst);
      // Starts at 0.4 * 60 = 24 and reaches the full 60 when u is 0.6, before the scatter ends.
      Place(coin, coin.from + (coin.scatter - coin.from) * u, kStartSize * std::min(1.0f, 0.4f + u));
    } else {
      const float u = EaseIn((t - kBurst) / kFlight);
      // A gentle arc: up a little first, then onto the counter.
      Vec2 p = coin.scatter + (to - coin.scatter) * u;
      // The sine is 0 at both ends of the flight, so the arc joins the scatter point and the
      // counter without a jump.
      p.y -= std::sin(u * 3.14159f) * 60;
      Place(coin, p, kStartSize + (kEndSize - kStartSize) * u);
    }
    ++i;
  }
}

void EffectManager::Land(Coin& coin) {
  if (coin.node) pool_->Release(*coin.node);
  GameEvents::OnAddCoins(coin.value);
  // A chime every few coins rings as one run rather than a rattle.
  if (coin.index % 3 == 0 || coin.lastOfBurst) GameEvents::OnAudioPlay(SFXState::CoinCollect);
  // Must follow this coin's OnAddCoins: the end of a burst makes the counter show the saved
  // balance, and a share added after that would be counted twice.
  if (coin.lastOfBurst) GameEvents::OnParticleFinished();
}
