/*
 * Draws the test network's login, share and friend-picker dialogs and passes taps on their buttons
 * back to the network. The network holds all the dialog state: Build makes every node once and
 * leaves the dialogs hidden, then Sync reads which dialog is showing and switches, fills and
 * colours the nodes to match. A button's listener only calls Accept, Cancel or ToggleFriend, and
 * the change becomes visible at the next Sync. Build must run before Sync or Take, since Sync uses
 * the node pointers Build stores without checking them.
 */
#include "TestSocialOverlay.h"

#include <functional>
#include <string>

#include "OverlayParts.h"
#include "framework/scene/Node.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/Text.h"

namespace pellumo::app {

using namespace ADVFramework;
using platform::devkit::TestSocialDialog;

namespace {

using namespace overlay;

constexpr Color kBrand = Hex(0x1877f2);  // the test network's blue
constexpr Color kWhite = Hex(0xffffff);
constexpr Color kInk = Hex(0x1c1e21);
constexpr Color kInkSoft = Hex(0x65676b);
constexpr Color kSoft = Hex(0xf0f2f5);
constexpr Color kLine = Hex(0xdadde1);
// The number of rows Build makes. Sync fills rows rather than friends, so offered friends past the
// sixth are neither shown nor counted in the Send label.
constexpr size_t kMaxFriends = 6;

// Returns the button's Image so that a caller can recolour it later, as Sync does with Send. The
// text sits in a child named "Label", a name Build relies on to find Send's text again.
Image* ButtonNode(Node& parent, const std::string& name, const RectTransform& rect, const std::string& text, Color fill,
                  Color ink, std::function<void()> onClick) {
  Node* node = Panel(parent, name, rect, fill, 12, true);
  Label(*node, "Label", RectTransform::Fill(), text, 30, ink, "bold");
  node->AddBehaviour<Button>()->onClick.AddListener(std::move(onClick));
  return node->GetBehaviour<Image>();
}

}  // namespace

TestSocialOverlay::TestSocialOverlay(platform::devkit::TestSocialNetwork& network) : network_(network) {}

Node* TestSocialOverlay::Dialog(Node& root, const char* name, const char* title, float height) {
  Node* card = Panel(root, name, At({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {640, height}), kWhite, 18, true);
  Node* bar = Panel(*card, "Bar", Band(0, 96), kBrand, 18);
  Panel(*bar, "Square", BandFromBottom(0, 24), kBrand);  // square lower corners
  Label(*bar, "Logo", At({0, 0.5f}, {0, 0.5f}, {22, 0}, {64, 64}), "f", 56, kWhite, "bold");
  Label(*bar, "Title", {{0, 0}, {1, 1}, {0, 0}, {96, 0}, {-180, 0}, {1, 1}}, title, 30, kWhite, "bold", HAlign::Left);
  Node* tag = Panel(*bar, "Test", At({1, 0.5f}, {1, 0.5f}, {-18, 0}, {96, 40}), Hex(0xffd23f), 20);
  Label(*tag, "Label", RectTransform::Fill(), "TEST", 22, kInk, "bold");
  // Hidden until Sync finds that the network is showing this dialog.
  card->SetActive(false);
  return card;
}

void TestSocialOverlay::Build() {
  Node& root = GetNode();
  root.rect = RectTransform::Fill();
  dim_ = Panel(root, "Dim", RectTransform::Fill(), Hex(0x000000, 0.55f), 0, true);
  dim_->SetActive(false);

  login_ = Dialog(root, "Login", "Log in", 640);
  Label(*login_, "Ask", Band(120, 90, 36), "Pellumo would like your public profile and your friend list.", 28, kInk,
        "default", HAlign::Center, true);
  Node* avatar = Panel(*login_, "Avatar", At({0.5f, 0}, {0.5f, 0}, {0, 226}, {110, 110}), kSoft, 55);
  Label(*avatar, "Face", RectTransform::Fill(), "\U0001F642", 70, Hex(0xffffff));
  // The player's name is read here, once, for this line and for the Accept button; Sync sets no
  // text in the login dialog.
  loginName_ = Label(*login_, "Name", Band(344, 44, 36), network_.PlayerName(), 30, kInk, "bold");
  ButtonNode(*login_, "Accept", BandFromBottom(96, 84, 36), "Continue as " + network_.PlayerName(), kBrand, kWhite,
             [this] { network_.Accept(); });
  ButtonNode(*login_, "Cancel", BandFromBottom(14, 70, 36), "Cancel", kWhite, kInkSoft, [this] { network_.Cancel(); });

  share_ = Dialog(root, "Share", "Share", 620);
  Node* preview = Panel(*share_, "Preview", Band(122, 300, 30), kSoft, 14);
  Panel(*preview, "Picture", Band(0, 130), Hex(0xffc233), 14);
  Label(*preview, "Emoji", Band(0, 130), "\U0001F9E9", 84, kWhite);
  // The three preview texts start empty; Sync copies them from the link while the share dialog
  // shows.
  shareTitle_ = Label(*preview, "Title", Band(140, 48, 18), "", 27, kInk, "bold", HAlign::Left);
  shareBody_ = Label(*preview, "Body", Band(186, 64, 18), "", 22, kInkSoft, "default", HAlign::Left, true);
  shareUrl_ = Label(*preview, "Url", Band(252, 36, 18), "", 20, kInkSoft, "default", HAlign::Left);
  ButtonNode(*share_, "Post", BandFromBottom(96, 84, 36), "Post", kBrand, kWhite, [this] { network_.Accept(); });
  ButtonNode(*share_, "Cancel", BandFromBottom(14, 70, 36), "Cancel", kWhite, kInkSoft, [this] { network_.Cancel(); });

  friends_ = Dialog(root, "Friends", "Invite friends", 900);
  friendsMessage_ = Label(*friends_, "Message", Band(110, 70, 30), "", 24, kInkSoft, "default", HAlign::Center, true);
  nobody_ = Label(*friends_, "Nobody", Band(300, 80, 30), "Every friend has been invited already.", 26, kInkSoft,
                  "default", HAlign::Center, true);
  for (size_t i = 0; i < kMaxFriends; ++i) {
    FriendRow row;
    // Rows step by 86 and are 76 high, which leaves 10 between them; the sixth starts at 190 + 5 *
    // 86 = 620. Node names count from 1 while the network's index counts from 0, so "Friend2" is
    // index 1.
    row.node = Panel(*friends_, "Friend" + std::to_string(i + 1), Band(190 + 86.0f * i, 76, 30), kSoft, 14, true);
    Node* face = Panel(*row.node, "Avatar", At({0, 0.5f}, {0, 0.5f}, {14, 0}, {56, 56}), Hex(0xc9d6f2), 28);
    row.avatar = Label(*face, "Initial", RectTransform::Fill(), "", 28, kBrand, "bold");
    row.name = Label(*row.node, "Name", {{0, 0}, {1, 1}, {0, 0}, {86, 0}, {-170, 0}, {1, 1}}, "", 28, kInk, "bold",
                     HAlign::Left);
    Node* check = Panel(*row.node, "Check", At({1, 0.5f}, {1, 0.5f}, {-16, 0}, {48, 48}), kWhite, 24);
    row.check = check->GetBehaviour<Image>();
    row.tick = Label(*check, "Tick", RectTransform::Fill(), "\u2713", 30, kWhite, "bold");
    // The index is captured by value. It stays right because Sync always puts offered friend i in
    // row i, so a tap toggles the friend whose name is on the row.
    row.node->AddBehaviour<Button>()->onClick.AddListener([this, i] { network_.ToggleFriend(i); });
    rows_.push_back(row);
  }
  send_ =
      ButtonNode(*friends_, "Send", BandFromBottom(96, 84, 36), "Send", kBrand, kWhite, [this] { network_.Accept(); });
  // Depends on ButtonNode naming its text node "Label"; renaming it there would leave nothing for
  // this line to find.
  sendLabel_ = send_->GetNode().Find("Label")->GetBehaviour<Text>();
  ButtonNode(*friends_, "Cancel", BandFromBottom(14, 70, 36), "Cancel", kWhite, kInkSoft,
             [this] { network_.Cancel(); });
  // Fills the nodes at once, so they match the network before the first Update.
  Sync();
}

// Safe to repeat at any time: it derives everything from the network and keeps no state of its
// own.
void TestSocialOverlay::Sync() {
  const TestSocialDialog showing = network_.Showing();
  dim_->SetActive(showing != TestSocialDialog::None);
  login_->SetActive(showing == TestSocialDialog::Login);
  share_->SetActive(showing == TestSocialDialog::Share);
  friends_->SetActive(showing == TestSocialDialog::FriendPicker);
  if (showing == TestSocialDialog::Share) {
    const platform::ShareLink& link = network_.SharePreview();
    shareTitle_->text = link.title;
    shareBody_->text = link.description;
    shareUrl_->text = link.url;
  }
  if (showing == TestSocialDialog::FriendPicker) {
    friendsMessage_->text = network_.InvitePreview().message;
    const auto& offered = network_.Offered();
    int picked = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
      FriendRow& row = rows_[i];
      const bool has = i < offered.size();
      row.node->SetActive(has);
      // A row without a friend is hidden and must be skipped before offered[i] is read. With two
      // friends offered, rows 0 and 1 are filled and rows 2 to 5 are hidden.
      if (!has) continue;
      const bool on = network_.Picked(i);
      picked += on ? 1 : 0;
      row.name->text = offered[i].name;
      row.avatar->text = offered[i].name.substr(0, 1);
      row.check->color = on ? kBrand : kWhite;
      row.tick->text = on ? "\u2713" : "";
      if (auto* img = row.node->GetBehaviour<Image>()) img->color = on ? Hex(0xe7f0fd) : kSoft;
    }
    nobody_->GetNode().SetActive(offered.empty());
    // The count comes from this pass over the rows: two picked rows give "Send to 2", none gives
    // the prompt and the grey fill.
    sendLabel_->text = picked > 0 ? "Send to " + std::to_string(picked) : "Pick friends to invite";
    send_->color = picked > 0 ? kBrand : kLine;
  }
}

// The point is ignored because an open dialog owns the whole screen, the dimmed area around its
// card included.
bool TestSocialOverlay::Takes(Vec2) const { return network_.Showing() != TestSocialDialog::None; }

bool TestSocialOverlay::Take(const platform::InputEvent& e) {
  using Kind = platform::InputEvent::Kind;
  if (e.kind == Kind::Back) {
    if (network_.Showing() == TestSocialDialog::None) return false;
    network_.Cancel();
    return true;
  }
  // Ownership is decided at the press and kept until the release. If a dialog closes in
  // mid-gesture, the game never gets the end of a press it did not see begin; if one opens in
  // mid-gesture, the game still gets its release.
  if (e.kind == Kind::PointerDown) ownsGesture_ = Takes({e.x, e.y});
  if (!ownsGesture_) return false;
  // The network may have changed since the last frame's Sync, so the nodes are brought up to date
  // before the router looks for the one under the pointer.
  Sync();
  router_.Dispatch(e, GetNode());
  if (e.kind == Kind::PointerUp) ownsGesture_ = false;
  return true;
}

}  // namespace pellumo::app
