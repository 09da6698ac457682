#include "data/CloudSaveMerge.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/json/Record.h"

namespace {

// A "dd-MM-yyyy" date as (year, month, day) for ordering; text that is not one sorts after
// every date, by itself.
std::tuple<int, int, int, std::string> DateOrder(const std::string& text) {
  int day = 0, month = 0, year = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%2d-%2d-%4d%c", &day, &month, &year, &tail) == 3) return {year, month, day, ""};
  return {INT_MAX, INT_MAX, INT_MAX, text};
}

// The earlier of two dates, an empty text standing for none.
std::string EarlierDate(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return DateOrder(b) < DateOrder(a) ? b : a;
}

// The earlier of two times, 0 standing for none.
int EarlierTime(int a, int b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return std::min(a, b);
}

int AnsweredCount(const Pack& p) {
  return static_cast<int>(
      std::count_if(p.questions.data.begin(), p.questions.data.end(), [](const Question& q) { return q.isAnswered; }));
}

using QuestionKey = std::pair<std::string, std::string>;
QuestionKey KeyOf(const Question& q) { return {q.imageName, q.answer}; }

// The questions of `base` with what `other` answered and revealed of the same questions, the
// answered ones first (in their order) so that the level points at the first one left.
std::vector<Question> MergeQuestions(const Pack& base, const Pack& other) {
  // Both copies' own repeats of a question are joined too, so joining again changes nothing.
  std::map<QuestionKey, std::pair<bool, int>> theirs;
  for (const auto* list : {&base.questions.data, &other.questions.data})
    for (const Question& q : *list) {
      auto& [answered, revealed] = theirs[KeyOf(q)];
      answered = answered || q.isAnswered;
      revealed = std::max(revealed, q.revealedLetterUsed);
    }
  std::vector<Question> out = base.questions.data;
  for (Question& q : out) {
    auto it = theirs.find(KeyOf(q));
    if (it == theirs.end()) continue;
    q.isAnswered = q.isAnswered || it->second.first;
    q.revealedLetterUsed = std::max(q.revealedLetterUsed, it->second.second);
  }
  std::stable_partition(out.begin(), out.end(), [](const Question& q) { return q.isAnswered; });
  return out;
}

template <class R>
bool TextBefore(const R& a, const R& b) {
  return ADVFramework::Json::ToJson(a) < ADVFramework::Json::ToJson(b);
}

template <class R, class Key, class MergeFn>
std::vector<R> MergeById(const std::vector<R>& a, const std::vector<R>& b, Key key, MergeFn merge) {
  std::map<decltype(key(a.front())), R> byId;
  for (const auto* list : {&a, &b})
    for (const R& r : *list) {
      auto [at, fresh] = byId.try_emplace(key(r), r);
      at->second = fresh ? merge(r, r) : merge(at->second, r);
    }
  std::vector<R> out;
  out.reserve(byId.size());
  for (auto& [id, r] : byId) out.push_back(std::move(r));
  return out;
}

OnlineData MergeSameGeneration(const OnlineData& a, const OnlineData& b) {
  OnlineData out;
  out.packWrapper.ownedPacks = MergeById(
      a.packWrapper.ownedPacks, b.packWrapper.ownedPacks, [](const Pack& p) { return p.packId; }, MergePack);
  out.stickerWrapper.ownedStickers = MergeById(
      a.stickerWrapper.ownedStickers, b.stickerWrapper.ownedStickers, [](const Sticker& s) { return s.stickerId; },
      MergeSticker);
  out.userData = UserData::Merged(a.userData, b.userData);
  // Never fewer right answers than the packs hold.
  int answered = 0;
  for (const Pack& p : out.packWrapper.ownedPacks) answered += AnsweredCount(p);
  out.userData.answeredQuestion = std::max(out.userData.answeredQuestion, answered);
  return out;
}

}  // namespace

Pack MergePack(const Pack& a, const Pack& b) {
  // The questions of the copy further on; the other's answers are added to them.
  const auto order = [](const Pack& p) { return std::pair(AnsweredCount(p), p.questions.data.size()); };
  const bool bFirst = order(b) != order(a) ? order(b) > order(a) : TextBefore(a, b);
  const Pack& base = bFirst ? b : a;
  const Pack& other = bFirst ? a : b;
  Pack out = base;
  out.questions.data = MergeQuestions(base, other);
  const int count = out.GetQuestionLength();
  const int answered = AnsweredCount(out);
  out.isFinished = a.isFinished || b.isFinished || (count > 0 && answered == count);
  int level = std::max(a.currentLevel, b.currentLevel);
  if (count > 0) level = std::min(std::max(level, answered == count ? count : answered + 1), count);
  out.currentLevel = level;
  out.unlockedStickerCount = std::max(a.unlockedStickerCount, b.unlockedStickerCount);
  out.isPurchased = a.isPurchased || b.isPurchased;
  out.isOpened = a.isOpened || b.isOpened;
  out.purchaseDate = EarlierTime(a.purchaseDate, b.purchaseDate);
  out.completedDate = EarlierDate(a.completedDate, b.completedDate);
  out.watchedVideoCount = std::max(a.watchedVideoCount, b.watchedVideoCount);
  out.shareCount = std::max(a.shareCount, b.shareCount);
  out.invitedUsersCount = std::max(a.invitedUsersCount, b.invitedUsersCount);
  out.coinsEarned = std::max(a.coinsEarned, b.coinsEarned);
  return out;
}

Sticker MergeSticker(const Sticker& a, const Sticker& b) {
  Sticker out = a;
  out.isUnlocked = a.isUnlocked || b.isUnlocked;
  // Seen on either copy is seen; a copy that has it locked knows nothing of it.
  if (a.isUnlocked && b.isUnlocked) out.isNew = a.isNew && b.isNew;
  else if (a.isUnlocked != b.isUnlocked) out.isNew = a.isUnlocked ? a.isNew : b.isNew;
  else out.isNew = a.isNew && b.isNew;
  if (a.isUnlocked == b.isUnlocked) out.timeUnlocked = EarlierDate(a.timeUnlocked, b.timeUnlocked);
  else out.timeUnlocked = a.isUnlocked ? a.timeUnlocked : b.timeUnlocked;
  return out;
}

OnlineData MergeCloudSaves(const OnlineData& a, const OnlineData& b) {
  const int ga = a.userData.saveGeneration, gb = b.userData.saveGeneration;
  if (ga != gb) {
    const OnlineData& newer = ga > gb ? a : b;
    return MergeSameGeneration(newer, newer);
  }
  return MergeSameGeneration(a, b);
}
