/*
 * Builds the book's pages from the pack catalogue at initialization, then refreshes them from the
 * sticker system when shown. Render copies the current records into the cards, and the totals are
 * counted from those cards. Pages the player lands on gather in seenPages_, which Hide uses to
 * clear and save the "NEW" marks. A book asked for while the view is hidden waits in pendingBook_
 * until Show. The pager, the tabs and pages_ share one index, so their order must stay the same.
 */
#include "stickers/StickerBookView.h"

#include <algorithm>
#include <map>

#include "content/AssetManager.h"
#include "core/ADV.h"
#include "core/GameEvents.h"
#include "core/Main.h"
#include "core/UIManager.h"
#include "framework/anim/Animator.h"
#include "framework/layout/GridLayoutGroup.h"
#include "framework/log/Logger.h"
#include "framework/scene/Node.h"
#include "framework/templates/PrefabManager.h"
#include "framework/templates/TemplateLibrary.h"
#include "framework/templates/ViewBinding.h"
#include "framework/widgets/Button.h"
#include "framework/widgets/Image.h"
#include "framework/widgets/ScrollView.h"
#include "framework/widgets/Text.h"
#include "home/HomeLayoutSetting.h"
#include "home/PackViewItem.h"
#include "home/SnaptoObject.h"
#include "stickers/DailyStickerItem.h"
#include "stickers/MissingStickerView.h"
#include "stickers/PopUpStickerDescView.h"
#include "stickers/StickerItem.h"

using namespace ADVFramework;

namespace {

// The open tab: the palette's accent (its label is small white text), the others white.
constexpr Color kTabOn{0xc9 / 255.0f, 0x4b / 255.0f, 0x30 / 255.0f, 1};
constexpr Color kTabOff{1, 1, 1, 1};
constexpr Color kTabTextOn{1, 1, 1, 1};
constexpr Color kTabTextOff{0x68 / 255.0f, 0x6d / 255.0f, 0x8b / 255.0f, 1};
// Height the pages give up to the rest of the screen; OnToggleAds takes it off their size.
constexpr float kPagesTop = 262;
// Room above the sticker grid, counted into a section's height in Build.
constexpr float kSectionHeader = 92;
constexpr float kHintSeconds = 5;

// Logs the library's reason and returns null when a template cannot be instantiated, so callers
// must test the result before using it.
Node* Make(const char* templateName, Node& parent) {
  std::string error;
  Node* node = ADV::Prefab().Library().Instantiate(templateName, parent, &error);
  if (!node) Logger::Error(platform::ErrorCategory::View, "sticker book: {0}", error);
  return node;
}

template <class B>
B* At(Node& root, const char* path) {
  Node* n = root.Find(path);
  return n ? n->GetBehaviour<B>() : nullptr;
}

}  // namespace

bool StickerBookView::Initialize(Main& main, std::string* error) {
  GameView::Initialize(main, error);
  ViewBinding bind(GetNode());
  auto* back = bind.Require<Button>("Header/Back");
  auto* title = bind.Require<Text>("Header/Title");
  badge_ = bind.Require<Text>("Header/Badge/Label");
  pagesNode_ = bind.RequireChild("Body/Pages");
  pageItems_ = bind.RequireChild("Body/Pages/Items");
  tabs_ = bind.RequireChild("Body/Tabs");
  dailyCard_ = bind.RequireChild("Body/Daily");
  dailyStrip_ = bind.RequireChild("Body/Daily/Strip");
  empty_ = bind.RequireChild("Body/Empty");
  hint_ = bind.RequireChild("Hint");
  hand_ = bind.RequireChild("Hint/Hand");
  auto* hintButton = bind.Require<Button>("Hint");
  if (!bind.Check(error)) return false;

  title->text = "Sticker Book";
  back->onClick.AddListener([this] { main_->gameStateManager.ChangeState(GameState::Home); });
  hintButton->onClick.AddListener([this] { hint_->SetActive(false); });
  // The pager is added in code rather than bound, and must exist before Build, which initializes
  // it with the page count.
  pager_ = pagesNode_->AddBehaviour<SnaptoObject>();
  // Runs when the pager settles on a page: the tabs follow, and the page counts as seen for Hide.
  pager_->onFinishSnap = [this](int page) {
    RenderTabs(page);
    seenPages_.insert(page);
  };
  Build();
  return true;
}

void StickerBookView::Build() {
  // The books in order, each with the packs that award stickers into it, in catalogue order.
  std::map<int, std::vector<const PackHeaderData*>> books;
  // Packs that are ignored or award no stickers get no section, and a book left without packs gets
  // no page. The map's keys put the books in ascending number, whatever order the catalogue has.
  for (const PackHeaderData& h : main_->packSystem.packHeaders.data)
    if (!main_->packSystem.IsPackIgnored(h.packId) && !h.stickerIds.empty()) books[h.book].push_back(&h);
  const float width = PageWidth();
  fittedWidth_ = width;
  for (auto& [book, packs] : books) {
    Page page;
    page.book = book;
    page.node = Make("book_page", *pageItems_);
    page.tab = Make("book_tab", *tabs_);
    if (!page.node || !page.tab) return;
    page.node->SetName("Book" + std::to_string(book));
    page.node->rect.sizeDelta.x = width;
    page.tab->SetName("Book" + std::to_string(book));
    if (auto* label = At<Text>(*page.tab, "Label")) label->text = "BOOK " + std::to_string(book);
    // The index this page will have once it is pushed at the end of the loop. The tab's listener
    // captures the number, not a pointer to the page, because `page` is a local and pages_ moves
    // its elements as it grows.
    const size_t index = pages_.size();
    page.tab->GetBehaviour<Button>()->onClick.AddListener([this, index] { pager_->GoToPage(static_cast<int>(index)); });
    Node* content = page.node->Find("Content");
    for (const PackHeaderData* h : packs) {
      Section section;
      section.packId = h->packId;
      section.node = Make("book_section", *content);
      if (!section.node) return;
      section.node->SetName("Pack" + std::to_string(h->packId));
      if (auto* name = At<Text>(*section.node, "Name")) name->text = h->packName;
      if (auto* back = At<Image>(*section.node, "IconBack")) back->color = PackViewItem::TileColor(h->packId);
      if (auto* icon = At<Image>(*section.node, "IconBack/Icon"))
        icon->sprite = AssetManager::SpriteKey(AssetManager::iconsBundleName, h->iconName);
      section.count = At<Text>(*section.node, "Count/Label");
      Node* grid = section.node->Find("Grid");
      for (int id : h->stickerIds) {
        Node* card = Make("sticker_card", *grid);
        if (!card) return;
        auto* item = card->AddBehaviour<StickerItem>();
        item->onPress = [this](StickerItem& it) { OnStickerPressed(it); };
        section.items.push_back(item);
        // Starts from a blank header so that an id the catalogue does not list still gets a card.
        // The sticker id and pack id are filled in either way, because Render, Hide and
        // OnStickerPressed look things up by them.
        StickerHeaderData shown;
        if (const StickerHeaderData* sh = main_->stickerSystem.GetStickerHeader(id)) shown = *sh;
        shown.stickerId = id;
        shown.packId = h->packId;
        item->Render(shown, main_->stickerSystem.GetSticker(id));
      }
      const auto* layout = grid->GetBehaviour<GridLayoutGroup>();
      const int columns = layout ? std::max(1, layout->constraintCount) : 4;
      // Rounds up, so a part-filled row counts as a whole one: 9 stickers in 4 columns give (9 +
      // 3) / 4 = 3 rows.
      const int rows = (static_cast<int>(h->stickerIds.size()) + columns - 1) / columns;
      const float cell = layout ? layout->cellSize.y + layout->spacing.y : 202;
      // Each row brings its cell and one gap, but there is no gap after the last row, so one
      // spacing comes off again before the bottom padding is added. Without a grid layout the
      // fallback of 202 a row makes 3 rows 92 + 606 = 698 high.
      section.node->rect.sizeDelta.y =
          kSectionHeader + rows * cell - (layout ? layout->spacing.y : 0) + (layout ? layout->padding.bottom : 0);
      page.sections.push_back(section);
    }
    pages_.push_back(std::move(page));
  }
  // Comes after the loop because the pager needs the final number of pages.
  pager_->Init(static_cast<int>(pages_.size()), 1);
  empty_->SetActive(pages_.empty());
  RenderTabs(0);
}

std::vector<int> StickerBookView::Books() const {
  std::vector<int> books;
  for (const Page& p : pages_) books.push_back(p.book);
  return books;
}

int StickerBookView::CurrentBook() const {
  const int page = pager_ ? pager_->CurrentPage() : 0;
  // Answers 0 when there is no such page; ShowSeasonBook's pending value uses 0 for "no book" too,
  // so 0 cannot serve as a real book number.
  return page >= 0 && page < static_cast<int>(pages_.size()) ? pages_[page].book : 0;
}

std::vector<StickerItem*> StickerBookView::Items() const {
  std::vector<StickerItem*> items;
  for (const Page& p : pages_)
    for (const Section& s : p.sections) items.insert(items.end(), s.items.begin(), s.items.end());
  return items;
}

int StickerBookView::UnlockedCount() const {
  int n = 0;
  // Counts from the cards' own records, not from the sticker system, so it is only as fresh as the
  // last time the cards were rendered.
  for (StickerItem* item : Items()) n += item->Record().isUnlocked ? 1 : 0;
  return n;
}

int StickerBookView::TotalCount() const { return static_cast<int>(Items().size()); }

bool StickerBookView::HintShown() const { return hint_ && hint_->ActiveSelf(); }

void StickerBookView::Render() {
  for (Page& page : pages_)
    for (Section& section : page.sections) {
      int won = 0;
      for (StickerItem* item : section.items) {
        const Sticker record = main_->stickerSystem.GetSticker(item->Header().stickerId);
        // Keeps the header given in Build and replaces only the record, so stickers won since the
        // last visit turn up here.
        item->Render(item->Header(), record);
        won += record.isUnlocked ? 1 : 0;
      }
      if (section.count) section.count->text = std::to_string(won) + "/" + std::to_string(section.items.size());
    }
  // Must follow the loop above, since UnlockedCount reads the records the cards have just been
  // given.
  badge_->text = "\u2B50 " + std::to_string(UnlockedCount()) + "/" + std::to_string(TotalCount());
  RenderDaily();
}

// Paints the tab at `page` as open and the others as closed. It does not move the pager, so code
// that jumps to a page calls both.
void StickerBookView::RenderTabs(int page) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    const bool on = static_cast<int>(i) == page;
    if (auto* img = pages_[i].tab->GetBehaviour<Image>()) img->color = on ? kTabOn : kTabOff;
    if (auto* label = At<Text>(*pages_[i].tab, "Label")) label->color = on ? kTabTextOn : kTabTextOff;
  }
}

void StickerBookView::RenderDaily() {
  DailyMissionSystem& missions = main_->dailyMissionSystem;
  const auto& list = missions.Missions();
  dailyCard_->SetActive(missions.Started() && !list.empty());
  for (size_t i = 0; i < list.size(); ++i) {
    // Cards are created the first time a day needs one and reused on later visits, so daily_ lines
    // up with the mission list by index.
    if (i >= daily_.size()) {
      Node* node = Make("daily_sticker_item", *dailyStrip_);
      if (!node) return;
      node->SetName("Day" + std::to_string(i + 1));
      daily_.push_back(node->AddBehaviour<DailyStickerItem>());
    }
    const PackHeaderData* h = main_->packSystem.GetPackHeader(list[i].packId);
    // StateOf takes the mission's index from 0, while the label counts days from 1: index 0 reads
    // "DAY 1". A mission whose pack has no header passes an empty icon key.
    daily_[i]->Render(missions.StateOf(static_cast<int>(i)), static_cast<int>(i) + 1,
                      h ? AssetManager::SpriteKey(AssetManager::iconsBundleName, h->iconName) : "");
  }
}

void StickerBookView::Show() {
  // Read before the base class shows the view, to tell a real opening from a repeated Show.
  const bool wasShown = IsShown();
  GameView::Show();
  OnToggleAds(false);
  Render();
  // Must come after GameView::Show: while the view is not shown, ShowSeasonBook would only store
  // the book again, and the next line would then drop it.
  if (pendingBook_ != 0) {
    ShowSeasonBook(pendingBook_);
    pendingBook_ = 0;
  }
  // The page the book opens on counts as seen even if the player never swipes.
  seenPages_.insert(pager_->CurrentPage());
  // The first visit after the first sticker was won ends the tutorial's last step.
  UserData& user = main_->userData;
  // Swapping the one state for the other and saving at once keeps the hint to a single visit, as
  // this test fails from then on.
  if (user.IsInTutorialState(TutorialState::BouncingSticker)) {
    user.UnsetTutorialState(TutorialState::BouncingSticker);
    user.SetTutorialState(TutorialState::UnlockedOneSticker);
    main_->SaveUserData();
    ShowHint();
  }
  // Only a real opening has an entry animation to wait for; a repeated Show must not start a
  // second task.
  if (!wasShown) StartTask(AfterShow());
}

FrameTask StickerBookView::AfterShow() {
  // Home goes away once the book covers it.
  auto* animator = GetNode().GetBehaviour<Animator>();
  // Waits for the length of the "In" clip, or for zero seconds without an animator, so Home stays
  // visible behind the book while it comes in.
  co_await Wait(animator ? animator->GetClipLength("In") : 0.0f);
  GameEvents::OnHideHomePage();
}

void StickerBookView::ShowHint() {
  hint_->SetActive(true);
  hintTime_ = 0;
  // Stays null when no sticker is won; the hint then shows with its hand left where it was.
  hintTarget_ = nullptr;
  // Point at the first sticker won, on its page.
  for (size_t p = 0; p < pages_.size(); ++p)
    for (const Section& s : pages_[p].sections)
      for (StickerItem* item : s.items)
        if (item->Record().isUnlocked) {
          // Jumps with the second argument false and paints the tabs directly, so they match the
          // page without relying on onFinishSnap.
          pager_->GoToPage(static_cast<int>(p), false);
          RenderTabs(static_cast<int>(p));
          hintTarget_ = item;
          return;
        }
}

float StickerBookView::PageWidth() const {
  // A page is as wide as the pager that shows it, which follows the screen.
  Node* pager = pageItems_ ? pageItems_->Parent() : nullptr;
  // 750 stands in only while there is no pager node to measure.
  return pager ? pager->LocalRect().w : 750;
}

void StickerBookView::Update(float dt) {
  GameView::Update(dt);  // the back key goes home
  // An exact comparison is enough, because fittedWidth_ holds the very value PageWidth returned
  // before; the pages are resized only when the pager's width changes.
  if (const float width = PageWidth(); width != fittedWidth_) {
    fittedWidth_ = width;
    for (Page& page : pages_)
      if (page.node) page.node->rect.sizeDelta.x = width;
  }
  if (!hint_ || !hint_->ActiveSelf()) return;
  // Counts only while the hint is visible, since the early return above skips hidden frames. It
  // closes on the first frame past 5 seconds unless a tap closes it sooner.
  if ((hintTime_ += dt) > kHintSeconds) hint_->SetActive(false);
  // The hand follows its sticker, which is only laid out once the page is.
  if (hintTarget_) {
    const Rect r = hintTarget_->GetNode().WorldRect();
    // Places the hand 70% along the sticker's width and 60% along its height: a sticker at x = 100
    // and 200 wide puts it at x = 240.
    hand_->rect.anchoredPosition = {r.x + r.w * 0.7f, r.y + r.h * 0.6f};
  }
}

void StickerBookView::Hide() {
  // The stickers on the pages the player saw are no longer new.
  bool changed = false;
  for (int p : seenPages_) {
    if (p < 0 || p >= static_cast<int>(pages_.size())) continue;
    for (const Section& s : pages_[p].sections)
      for (StickerItem* item : s.items) {
        // A reference, unlike the copy Render takes, so clearing isNew changes the sticker
        // system's own record as well as what is saved.
        Sticker& record = main_->stickerSystem.GetStickerRef(item->Header().stickerId);
        if (record.isUnlocked && record.isNew) {
          record.isNew = false;
          // The save key is made from the sticker id and the section's pack id, so both must match
          // those the record is stored under.
          ADV::Save().SetData(StickerSystem::GetSerializedStickerName(record.stickerId, s.packId), record);
          changed = true;
        }
      }
  }
  if (changed) ADV::Log(ADVLogType::GameDebug, "Stickers seen");
  // The next visit starts with nothing seen, so a sticker won in between keeps its mark until its
  // page is visited again.
  seenPages_.clear();
  hint_->SetActive(false);
  GameView::Hide();
}

// A book without a page is ignored: nothing moves and nothing is kept for later.
void StickerBookView::ShowSeasonBook(int book) {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].book == book) {
      if (!IsShown()) {
        pendingBook_ = book;
        return;
      }
      pager_->GoToPage(static_cast<int>(i), false);
      RenderTabs(static_cast<int>(i));
      seenPages_.insert(static_cast<int>(i));
      return;
    }
}

void StickerBookView::OnStickerPressed(StickerItem& item) {
  // Ignores presses while a popup is open, so a second tap cannot stack another one on top.
  if (main_->gameStateManager.GetCurrentPopUpState() != GameState::None) return;
  hint_->SetActive(false);
  // A copy: opening the pack may rebuild the book and its items.
  const StickerHeaderData header = item.Header();  // NOLINT(performance-unnecessary-copy-initialization)
  if (item.Record().isUnlocked) {
    if (auto* desc = main_->uiManager ? main_->uiManager->Get<PopUpStickerDescView>() : nullptr)
      desc->SetSticker(header, item.Record(), main_->packSystem.GetPackNameForId(header.packId));
    // Pushed after SetSticker, so the popup opens with this sticker's details already in place.
    main_->gameStateManager.PushStatePopUp(GameState::PopUpStickerDesc);
    return;
  }
  // A missing sticker: its pack's popup, with the sticker marked.
  main_->packSystem.SetPack(header.packId);
  main_->packSystem.OpenPack();
  GameView* top =
      main_->uiManager ? main_->uiManager->ViewFor(main_->gameStateManager.GetCurrentPopUpState()) : nullptr;
  // The popup is looked up only after OpenPack, which decides what is on top. The cast gives null
  // for a popup that cannot mark stickers, or when there is none, and the marking is then skipped.
  if (auto* popup = dynamic_cast<MissingStickerView*>(top)) popup->RenderMissingSticker(header.stickerId);
}

void StickerBookView::OnToggleAds(bool adsRemoved) {
  const bool banner = !adsRemoved && main_->gameConfig->adsConfig.footerBannerAdsEnabled && main_->internetAvailable;
  // The size is negative because it is an amount taken away: -262 without a banner, and lower by
  // the banner's height with one.
  pagesNode_->rect.sizeDelta.y = -(kPagesTop + (banner ? HomeLayoutSetting::kBannerHeight : 0));
}

void StickerBookView::OnEnable() {
  // Guards against subscribing twice, which would run the handlers twice for one event.
  if (listening_) return;
  listening_ = true;
  GameEvents::add_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&StickerBookView::OnInternetChanged>(this));
  GameEvents::add_onAdsRemoveEvent(GameEvents::onAdsRemoveEventHandler::Bind<&StickerBookView::OnAdsToggled>(this));
}

void StickerBookView::OnDisable() {
  if (!listening_) return;
  listening_ = false;
  // Binds the same method and object as OnEnable did, which is how the event can tell which
  // handler to remove. Keep the two lists in step, or an event could still reach a disabled book.
  GameEvents::remove_onInternetChangedEvent(
      GameEvents::onInternetChangedEventHandler::Bind<&StickerBookView::OnInternetChanged>(this));
  GameEvents::remove_onAdsRemoveEvent(GameEvents::onAdsRemoveEventHandler::Bind<&StickerBookView::OnAdsToggled>(this));
}
