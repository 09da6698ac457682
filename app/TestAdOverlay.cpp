/*
 * Draws the devkit's test ads (a banner, an interstitial, a rewarded video and an offerwall) over
 * the game and takes the input meant for them. The node trees are built once by Build, which must
 * run before the other methods that use them. From then on Sync copies the state of the ad network
 * and the offerwall into the nodes, so what is on screen is decided there and not here. Button
 * listeners go the other way: they call the network or the offerwall, and the next Sync shows the
 * result. Take decides whether an input event belongs to an ad or is left to the game, and syncs
 * before it routes a pointer event.
 */
#include "TestAdOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "OverlayParts.h"
#include "framework/layout/ScreenFit.h"
#include "framework/scene/Node.h"
#include "framework/video/VideoPlayer.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

namespace pellumo::app {

using namespace ADVFramework;
using platform::devkit::TestAdKind;

namespace {

using namespace overlay;

constexpr Color kWhite = Hex(0xffffff);
constexpr Color kInk = Hex(0x2e3350);
constexpr Color kInkSoft = Hex(0x5b6180);  // 4.5:1 and more on the offerwall's lilac
constexpr Color kBadge = Hex(0xffd23f);
constexpr Color kCoinText = Hex(0x7a4a00);
constexpr Color kDone = Hex(0xc9ced6);
constexpr Color kEmoji = Hex(0xffffff);  // leaves the emoji's own colours alone

// The devkit's creatives: an advertiser that does not exist, in a few looks.
struct Creative {
  const char* emoji;
  const char* headline;
  const char* body;
  const char* bannerTitle;
  Color color;  // the brand colour
  Color soft;   // its light tint
};

constexpr Creative kCreatives[] = {
    {"\U0001F680", "Blast off with Test Rocket",
     "A sample ad from the devkit test network. A release build shows a real ad here.", "Test Rocket: blast off!",
     Hex(0x3b6fe0), Hex(0xe4ecff)},
    {"\U0001F369", "Donut Dash, the test game", "Tap, stack and dash. Nothing is installed: this is a test ad.",
     "Donut Dash: play free", Hex(0xf0643c), Hex(0xffe8df)},
    {"\U0001F331", "Grow a test garden", "Seeds, sun and a little patience. A sample creative, not a real offer.",
     "Test Garden: grow now", Hex(0x2ea868), Hex(0xdff6e9)},
};
// Kept as a signed int: with the unsigned result of std::size, a negative index in CreativeAt
// would be converted to a huge number before the remainder is taken.
constexpr int kCreativeCount = static_cast<int>(std::size(kCreatives));

// Wraps any index into the table, so callers may pass a running number. With three creatives, 3
// gives 0; -1 leaves a remainder of -1, and adding 3 turns it into 2, the last entry.
const Creative& CreativeAt(int index) {
  return kCreatives[((index % kCreativeCount) + kCreativeCount) % kCreativeCount];
}

// The parent's rect less the insets.
RectTransform Inset(float left, float top, float right, float bottom) {
  // The anchors stretch to the parent's corners, so the size is a difference from the parent's
  // size and must be negative to shrink. Inset(36, 20, 140, 0) in a parent of 750 by 150 starts at
  // (36, 20) and measures 574 by 130.
  return {{0, 0}, {1, 1}, {0, 0}, {left, top}, {-(left + right), -(top + bottom)}, {1, 1}};
}
Button* MakeButton(Node& node, std::function<void()> onClick) {
  auto* button = node.AddBehaviour<Button>();
  button->onClick.AddListener(std::move(onClick));
  return button;
}

// The round close button of a full-screen ad, at its top right.
Node* CloseButton(Node& parent, Color color, std::function<void()> onClick) {
  // Anchor and pivot are both the top right corner, so the button keeps 28 from the right edge and
  // 36 from the top at any width. The radius of 40 is half of the 80 side, which makes the square
  // a circle.
  Node* close = Panel(parent, "Close", At({1, 0}, {1, 0}, {-28, 36}, {80, 80}), color, 40, true);
  Label(*close, "Label", RectTransform::Fill(), "\u00D7", 60, kWhite, "bold");
  MakeButton(*close, std::move(onClick));
  return close;
}

// The "Test Ad" mark every test creative carries.
void TestBadge(Node& parent, Vec2 pos) {
  Node* badge = Panel(parent, "Badge", At({0, 0}, {0, 0}, pos, {150, 52}), kBadge, 26);
  Label(*badge, "Label", RectTransform::Fill(), "Test Ad", 28, kInk, "bold");
}

// "0:07"; whole seconds, rounded down (time played) or up (time left, a length).
std::string Seconds(double s, bool up) {
  // Negative times count as 0. The 1e-9 below absorbs rounding noise, so that a value a hair above
  // 7 is not rounded up to 8, nor one a hair below 7 down to 6. A time of 6.2 gives "0:06" rounded
  // down and "0:07" rounded up.
  s = std::max(0.0, s);
  const int whole = static_cast<int>(up ? std::ceil(s - 1e-9) : std::floor(s + 1e-9));
  char text[16];
  std::snprintf(text, sizeof text, "0:%02d", std::min(whole, 99));
  return text;
}

}  // namespace

TestAdOverlay::TestAdOverlay(platform::devkit::TestAdNetwork& network, platform::devkit::TestOfferwall& offerwall,
                             VideoManager& videos, std::string clipPath)
    : network_(network), offerwall_(offerwall), videos_(videos), clipPath_(std::move(clipPath)) {}

// Makes the node that shows a video: an image and the player on the same node. It starts inactive,
// so the still card is what shows until SyncClip finds a picture.
TestAdOverlay::Clip TestAdOverlay::MakeClip(Node& parent, const RectTransform& rect) {
  Clip clip;
  clip.node = parent.CreateChild("Clip");
  clip.node->rect = rect;
  auto* image = clip.node->AddBehaviour<Image>();
  image->color = kWhite;  // the picture's own colours
  image->preserveAspect = true;
  image->raycastTarget = false;
  clip.player = clip.node->AddBehaviour<VideoPlayer>(videos_);
  clip.node->SetActive(false);
  return clip;
}

// Brings one clip in line with its ad and returns whether it has a picture to show, which the
// caller uses to choose between the clip and the still card. `clip.show` remembers the number last
// started, so repeated calls do not restart the video; -1 means none, so the next ad starts it
// again.
bool TestAdOverlay::SyncClip(Clip& clip, bool adUp, int show, bool loop) {
  if (!adUp) {
    clip.node->SetActive(false);  // the player stops, and its sound with it
    clip.show = -1;
    return false;
  }
  if (clip.show != show) {
    clip.show = show;
    // Active before Play, since the player stops while its node is inactive.
    clip.node->SetActive(true);
    clip.player->Play(clipPath_);  // a clip that does not play leaves the still card
  }
  // Set on each call and not just at the start, because the rewarded video's value changes in the
  // middle of a show: it loops until the reward is earned, then may run out.
  clip.player->loop = loop;
  const bool picture = clip.player->HasPicture();
  clip.node->SetActive(picture);
  return picture;
}

// Null when neither a video nor an interstitial is up. A player returned here may still have no
// picture, for instance when the clip could not be played.
const VideoPlayer* TestAdOverlay::ClipPlayer() const {
  switch (network_.Screen().kind) {
    case TestAdKind::RewardedVideo:
      return videoClip_.player;
    case TestAdKind::Interstitial:
      return interstitialClip_.player;
    default:
      return nullptr;
  }
}

// Needs the behaviour to be attached to its node already. The build order is also the sibling
// order, with the banner first, so the full-screen ads lie over it.
void TestAdOverlay::Build() {
  Node& root = GetNode();
  root.rect = RectTransform::Fill();
  // An ad's words and buttons stay clear of the notch and the gesture bar, as the game's do; its
  // backgrounds run under them.
  auto* safe = root.AddBehaviour<ADVFramework::RectFit>();
  safe->top = safe->right = safe->bottom = safe->left = true;
  BuildBanner(root);
  BuildInterstitial(root);
  BuildVideo(root);
  BuildOfferwall(root);
  for (Node* n : {banner_, interstitial_, video_, offerwallNode_, offerwallNode_->Find("Header")})
    if (n) n->AddBehaviour<ADVFramework::Bleed>();
  // Hides at once the ads that are not showing; the nodes of all four must exist by now, since
  // Sync uses them without checking.
  Sync();
}

// The height is read from the network once, here; the title and the line below it split it 55 to
// 45.
void TestAdOverlay::BuildBanner(Node& root) {
  const float h = network_.BannerHeight();
  banner_ = Panel(root, "Banner", BandFromBottom(0, h), kWhite, 0, true);
  MakeButton(*banner_, [this] { network_.ClickBanner(); });
  Panel(*banner_, "Edge", Band(0, 2), Hex(0xd9dde6));
  Node* badge = Panel(*banner_, "Badge", At({0, 0}, {0, 0}, {12, 8}, {44, 28}), kBadge, 6);
  Label(*badge, "Label", RectTransform::Fill(), "Ad", 20, kInk, "bold");
  Node* icon = Panel(*banner_, "Icon", At({0, 0.5f}, {0, 0.5f}, {66, 2}, {66, 66}), Hex(0xe4ecff), 16);
  bannerIcon_ = icon->GetBehaviour<Image>();
  bannerEmoji_ = Label(*icon, "Emoji", RectTransform::Fill(), "", 42, kEmoji);
  // The -330 is the 150 on the left for the icon plus 180 on the right, which clears the button:
  // 150 wide and 18 from the edge, it takes 168.
  bannerTitle_ = Label(*banner_, "Title", {{0, 0}, {1, 0.55f}, {0, 0}, {150, 6}, {-330, 0}, {1, 1}}, "", 28, kInk,
                       "bold", HAlign::Left);
  Label(*banner_, "Line", {{0, 0.55f}, {1, 1}, {0, 0}, {150, -4}, {-330, -4}, {1, 1}},
        "Test banner \u00B7 devkit ad network", 22, kInkSoft, "default", HAlign::Left);
  Node* cta = Panel(*banner_, "Cta", At({1, 0.5f}, {1, 0.5f}, {-18, 0}, {150, 58}), Hex(0x3b6fe0), 29);
  bannerCta_ = cta->GetBehaviour<Image>();
  Label(*cta, "Label", RectTransform::Fill(), "Open", 28, kWhite, "bold");
}

void TestAdOverlay::BuildInterstitial(Node& root) {
  interstitial_ = root.CreateChild("Interstitial");
  interstitial_->rect = RectTransform::Fill();
  // The background catches taps, so that one beside the buttons does not reach what lies beneath.
  interstitialBackground_ = AddPanel(*interstitial_, Hex(0x3b6fe0), 0, true);
  TestBadge(*interstitial_, {32, 50});
  CloseButton(*interstitial_, Hex(0x000000, 0.45f), [this] { network_.Close(nullptr); });

  Node* card =
      Panel(*interstitial_, "Card", {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {48, 10}, {-96, 860}, {1, 1}}, kWhite, 40);
  Node* art = Panel(*card, "Art", Band(32, 400, 32), Hex(0xe4ecff), 28);
  interstitialArt_ = art->GetBehaviour<Image>();
  interstitialEmoji_ = Label(*art, "Emoji", RectTransform::Fill(), "", 220, kEmoji);
  // Inset so that the clip's square corners stay inside the art's round ones.
  interstitialClip_ = MakeClip(*art, Inset(16, 16, 16, 16));
  interstitialHeadline_ = Label(*card, "Headline", Band(456, 120, 40), "", 46, kInk, "bold", HAlign::Center, true);
  interstitialBody_ = Label(*card, "Body", Band(584, 110, 56), "", 29, kInkSoft, "default", HAlign::Center, true);
  Node* cta = Panel(*card, "Cta", At({0.5f, 1}, {0.5f, 1}, {0, -44}, {440, 100}), Hex(0x3b6fe0), 50);
  interstitialCta_ = cta->GetBehaviour<Image>();
  Label(*cta, "Label", RectTransform::Fill(), "Learn more", 40, kWhite, "bold");
  MakeButton(*cta, [this] { network_.Click(); });

  Label(*interstitial_, "Footer", BandFromBottom(44, 40),
        "Interstitial \u00B7 devkit test network \u00B7 not a real ad", 24, kWhite);
}

void TestAdOverlay::BuildVideo(Node& root) {
  video_ = root.CreateChild("RewardedVideo");
  video_->rect = RectTransform::Fill();
  AddPanel(*video_, Hex(0x0b0f1c), 0, true);

  Node* pill = Panel(*video_, "Countdown", At({0, 0}, {0, 0}, {32, 48}, {360, 68}), Hex(0x000000, 0.6f), 34);
  videoCountdownPill_ = pill->GetBehaviour<Image>();
  videoCountdown_ = Label(*pill, "Label", RectTransform::Fill(), "", 32, kWhite, "bold");
  TestBadge(*video_, {32, 132});
  // Kept in a member because Sync shows it only once the reward is earned.
  videoClose_ = CloseButton(*video_, Hex(0xffffff, 0.22f), [this] { network_.Close(nullptr); });

  // Centred 40 above the middle and 620 high, it runs from 350 above the middle to 270 below. The
  // caption starts at 284 below, so a change of height or offset here has to move the caption too.
  Node* screen = Panel(*video_, "Screen", {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {0, -40}, {0, 620}, {1, 1}}, Hex(0x3b6fe0));
  videoScreen_ = screen->GetBehaviour<Image>();
  videoEmoji_ = Label(*screen, "Emoji", Band(70, 300), "", 240, kEmoji);
  videoHeadline_ = Label(*screen, "Headline", Band(410, 130, 48), "", 46, kWhite, "bold", HAlign::Center, true);
  videoClip_ = MakeClip(*screen, RectTransform::Fill());
  // Below the screen, above the progress bar.
  videoCaption_ = Label(*video_, "Caption", {{0, 0.5f}, {1, 0.5f}, {0, 0}, {40, 284}, {-80, 120}, {1, 1}}, "", 42,
                        kWhite, "bold", HAlign::Center, true);

  Node* track = Panel(*video_, "Progress", BandFromBottom(236, 14, 40), Hex(0xffffff, 0.25f), 7);
  // With a size of zero the width comes from the anchors alone. Sync moves the right anchor: 0.25
  // fills a quarter of the track, whatever its width.
  videoProgress_ = Panel(*track, "Fill", {{0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {1, 1}}, kBadge, 7);
  videoTime_ =
      Label(*video_, "Time", BandFromBottom(186, 40, 40), "", 26, Hex(0xffffff, 0.8f), "default", HAlign::Right);

  Node* cta = Panel(*video_, "Cta", At({0.5f, 1}, {0.5f, 1}, {0, -84}, {440, 96}), Hex(0x3b6fe0), 48);
  videoCta_ = cta->GetBehaviour<Image>();
  Label(*cta, "Label", RectTransform::Fill(), "Learn more", 38, kWhite, "bold");
  MakeButton(*cta, [this] { network_.Click(); });
  Label(*video_, "Footer", BandFromBottom(30, 40), "Rewarded video \u00B7 devkit test network \u00B7 not a real ad", 24,
        Hex(0xffffff, 0.7f));
}

void TestAdOverlay::BuildOfferwall(Node& root) {
  offerwallNode_ = root.CreateChild("Offerwall");
  offerwallNode_->rect = RectTransform::Fill();
  AddPanel(*offerwallNode_, Hex(0xf4f1ff), 0, true);

  Node* header = Panel(*offerwallNode_, "Header", Band(0, 150), Hex(0x6c4ce0));
  Label(*header, "Title", Inset(36, 20, 140, 0), "Earn free coins", 50, kWhite, "bold", HAlign::Left);
  CloseButton(*header, Hex(0xffffff, 0.22f), [this] { offerwall_.Close(); });
  Label(*offerwallNode_, "Intro", Band(176, 96, 40), "Test offerwall: finish an offer, then ask for your credits.", 30,
        kInkSoft, "default", HAlign::Center, true);

  // Rows are made for the offers that exist now; Sync refreshes their contents but adds no rows.
  const auto& offers = offerwall_.Offers();
  for (size_t i = 0; i < offers.size(); ++i) {
    OfferRow row;
    // Rows are 152 high and 176 apart, which leaves a gap of 24: the first starts at 296, the
    // second at 472.
    row.node =
        Panel(*offerwallNode_, "Offer" + std::to_string(i + 1), Band(296 + 176.0f * i, 152, 32), kWhite, 28, true);
    // The index is captured by value, and Sync fills the rows by the same index, so the order of
    // the offers must not change after the build.
    MakeButton(*row.node, [this, i] { offerwall_.CompleteOffer(i); });
    Node* icon = Panel(*row.node, "Icon", At({0, 0.5f}, {0, 0.5f}, {24, 0}, {104, 104}), Hex(0xefeaff), 24);
    row.icon = Label(*icon, "Emoji", RectTransform::Fill(), "", 64, kEmoji);
    row.title = Label(*row.node, "Title", Inset(150, 0, 220, 0), "", 32, kInk, "bold", HAlign::Left, true);
    Node* pill = Panel(*row.node, "Reward", At({1, 0.5f}, {1, 0.5f}, {-24, 0}, {180, 76}), kBadge, 38);
    row.rewardPill = pill->GetBehaviour<Image>();
    row.reward = Label(*pill, "Label", RectTransform::Fill(), "", 32, kCoinText, "bold");
    offers_.push_back(row);
  }
  // Follows the number of offers: with three rows it is 296 + 528 + 16 = 840.
  const float below = 296 + 176.0f * offers.size() + 16;
  offerwallWaiting_ = Label(*offerwallNode_, "Waiting", Band(below, 60, 40), "", 30, kInk, "bold");
  Label(*offerwallNode_, "Footer", BandFromBottom(44, 40), "Offerwall \u00B7 devkit test network \u00B7 no real offers",
        24, kInkSoft);
}

// Reads the current state afresh and may be called any number of times. Contents are filled in
// only for the ads that are up; hidden ones keep their old texts and colours until they show
// again.
void TestAdOverlay::Sync() {
  Node& root = GetNode();
  // Over everything the game draws, whatever joined the canvas later.
  if (Node* parent = root.Parent(); parent && root.SiblingIndex() + 1 != parent->ChildCount())
    root.SetSiblingIndex(parent->ChildCount() - 1);

  const bool bannerShown = network_.BannerOnScreen();
  banner_->SetActive(bannerShown);
  if (bannerShown) {
    // The banner's number is shifted by one, unlike the full-screen ads' below: 1 picks the first
    // creative, and 0 would wrap to the last.
    const Creative& c = CreativeAt(network_.BannerCreative() - 1);
    bannerIcon_->color = c.soft;
    bannerEmoji_->text = c.emoji;
    bannerTitle_->text = c.bannerTitle;
    bannerCta_->color = c.color;
  }

  const platform::devkit::TestAdScreen& screen = network_.Screen();
  interstitial_->SetActive(screen.kind == TestAdKind::Interstitial);
  video_->SetActive(screen.kind == TestAdKind::RewardedVideo);
  if (screen.kind == TestAdKind::Interstitial) {
    const Creative& c = CreativeAt(screen.creative);
    interstitialBackground_->color = c.color;
    interstitialArt_->color = c.soft;
    interstitialEmoji_->text = c.emoji;
    interstitialHeadline_->text = c.headline;
    interstitialBody_->text = c.body;
    interstitialCta_->color = c.color;
  }
  // The clip plays from its start at each show; without it the ad is the still card.
  const bool interstitialClip =
      SyncClip(interstitialClip_, screen.kind == TestAdKind::Interstitial, screen.creative, /*loop=*/true);
  const bool videoClip = SyncClip(videoClip_, screen.kind == TestAdKind::RewardedVideo, screen.creative,
                                  /*loop=*/!screen.rewarded);
  // The still card and the clip are exclusive: while the clip has a picture the emoji is hidden,
  // and in the video the headline gives way to the caption under the screen.
  interstitialEmoji_->GetNode().SetActive(!interstitialClip);
  videoEmoji_->GetNode().SetActive(!videoClip);
  videoHeadline_->GetNode().SetActive(!videoClip);
  videoCaption_->GetNode().SetActive(videoClip);
  if (screen.kind == TestAdKind::RewardedVideo) {
    const Creative& c = CreativeAt(screen.creative);
    videoScreen_->color = videoClip ? Hex(0x0b0f1c) : c.color;  // the clip floats on the page
    videoEmoji_->text = c.emoji;
    videoHeadline_->text = c.headline;
    videoCaption_->text = c.headline;
    videoCta_->color = c.color;
    const double played = screen.length - screen.secondsLeft;
    // A length of zero counts as fully played, which avoids the division. With a length of 30 and
    // 12 seconds left, 18 are played: the bar stands at 0.6 and the time reads "0:18 / 0:30".
    const float fraction = screen.length > 0 ? static_cast<float>(std::clamp(played / screen.length, 0.0, 1.0)) : 1.0f;
    videoProgress_->rect.anchorMax = {fraction, 1};
    videoTime_->text = Seconds(played, false) + " / " + Seconds(screen.length, true);
    // Until the reward is earned there is no close button, only the countdown.
    videoClose_->SetActive(screen.rewarded);
    if (screen.rewarded) {
      videoCountdown_->text = "\U0001F389 Reward earned";
      videoCountdownPill_->color = Hex(0x2ea868);
    } else {
      // Rounded up, so 4.2 seconds left reads "5 s" and the count does not show 0 while a
      // noticeable part of a second remains.
      videoCountdown_->text =
          "Reward in " + std::to_string(static_cast<int>(std::ceil(screen.secondsLeft - 1e-9))) + " s";
      videoCountdownPill_->color = Hex(0x000000, 0.6f);
    }
  }

  offerwallNode_->SetActive(offerwall_.Showing());
  if (offerwall_.Showing()) {
    const auto& offers = offerwall_.Offers();
    // Bounded by both lists, since the rows date from the build and the offers are read now.
    for (size_t i = 0; i < offers_.size() && i < offers.size(); ++i) {
      offers_[i].icon->text = offers[i].icon;
      offers_[i].title->text = offers[i].title;
      offers_[i].reward->text = offers[i].completed ? "Done" : "+" + std::to_string(offers[i].credits) + " \U0001FA99";
      offers_[i].rewardPill->color = offers[i].completed ? kDone : kBadge;
      offers_[i].reward->color = offers[i].completed ? kInkSoft : kCoinText;
    }
    offerwallWaiting_->text = "Credits waiting: " + std::to_string(offerwall_.PendingCredits());
  }
}

// A banner does not count: the game stays playable around it.
bool TestAdOverlay::FullScreen() const { return network_.Screen().kind != TestAdKind::None || offerwall_.Showing(); }

// The offerwall goes first, as it does in Close, so the ad named here is the one Close acts on.
TestAdKind TestAdOverlay::Showing() const {
  if (offerwall_.Showing()) return TestAdKind::Offerwall;
  return network_.Screen().kind;
}

// `why` is passed on only to the network; when the offerwall is the one being closed it is left
// untouched.
bool TestAdOverlay::Close(std::string* why) {
  if (offerwall_.Showing()) return offerwall_.Close();
  return network_.Close(why);
}

// Under a full-screen ad every point belongs to the overlay, even where nothing is drawn to be
// tapped; a banner takes just the points inside its own rect.
bool TestAdOverlay::Takes(Vec2 point) const {
  if (FullScreen()) return true;
  return network_.BannerOnScreen() && banner_->WorldRect().Contains(point);
}

// True means the event is used up and the game should not see it. A pointer gesture belongs as a
// whole to whoever got its first touch, so the decision is made at PointerDown and kept in
// `ownsGesture_` until PointerUp.
bool TestAdOverlay::Take(const platform::InputEvent& e) {
  using Kind = platform::InputEvent::Kind;
  if (e.kind == Kind::Back) {
    if (!FullScreen()) return false;
    Close(nullptr);  // a video still counting down stays: the key is only swallowed
    return true;
  }
  // Typing reaches no game under a full-screen ad either.
  if (e.kind == Kind::Key) return FullScreen();
  if (e.kind == Kind::PointerDown) {
    // While a finger holds the banner, another one put down outside it goes to the game without
    // ending the first one's gesture.
    if (ownsGesture_ && !Takes({e.x, e.y})) return false;  // another finger; the first is ours
    ownsGesture_ = Takes({e.x, e.y});
  }
  // A drag that began on the game stays the game's, even when it crosses the banner or ends on it.
  if (!ownsGesture_) return false;
  Sync();  // the nodes match what is on screen before the tap is tested against them
  router_.Dispatch(e, GetNode());
  // Released only after the dispatch, and the event still counts as taken. When lifting the finger
  // on a close button takes the ad away, the game therefore does not receive that same lift.
  if (e.kind == Kind::PointerUp) ownsGesture_ = false;
  return true;
}

}  // namespace pellumo::app
