/*
 * Works on one pack's record: finds questions by number, checks that the content is usable, and
 * moves play along as questions are answered or skipped. FinishQuestion advances currentLevel and
 * pays through PackHost, while RearrangeAfterSkip leaves the level alone and moves the questions
 * under it.
 */
#include "packs/Pack.h"

#include <algorithm>

#include "analytics/TrackingData.h"
#include "config/GameConfig.h"
#include "content/SpriteSource.h"
#include "core/GameParameter.h"
#include "packs/PackHeaderData.h"
#include "packs/PackHost.h"

std::string Pack::SaveKey(int64_t packId) {
  return std::string(GameParameter::PACK_KEY_PREFIX) + std::to_string(packId);
}

const Question* Pack::GetQuestion(int index) const {
  if (index < 1 || index > GetQuestionLength()) return nullptr;
  return &questions.data[index - 1];
}

Question* Pack::GetQuestion(int index) {
  return const_cast<Question*>(static_cast<const Pack&>(*this).GetQuestion(index));
}

// A number past the end grows the list: setting 5 in a pack of 3 leaves question 4 with default
// values.
void Pack::SetQuestion(int index, const Question& question) {
  if (index < 1) return;
  if (index > GetQuestionLength()) questions.data.resize(index);
  questions.data[index - 1] = question;
}

bool Pack::IsPackValid(const SpriteSource& assets) const {
  if (GetQuestionLength() < 2) return false;
  return assets.HasSprite(std::to_string(packId), questions.data[0].imageName);
}

bool Pack::IsPackFilled(const SpriteSource& assets) const { return GetQuestionLength() >= 1 && IsPackValid(assets); }

void Pack::RearrangeAfterSkip() {
  const int count = GetQuestionLength();
  if (currentLevel < 1 || currentLevel > count) return;
  const int last = std::min(count, currentLevel + 8);
  // The current question goes to the back of the next eight; those move one place forward.
  auto begin = questions.data.begin();
  // Level 3 of 20 gives last = 11: question 3 becomes number 11, and 4 to 11 become 3 to 10. On
  // the last question nothing moves.
  std::rotate(begin + (currentLevel - 1), begin + currentLevel, begin + last);
}

// The last-question and sticker checks need the level just answered, so they run before it
// advances. A finished pack stays on its last level. coinsEarned is raised before AddCoin, because
// that call saves.
bool Pack::FinishQuestion(PackHost& game, ADVFramework::Node* coinPos) {
  if (Question* q = GetCurrentQuestion()) q->isAnswered = true;
  const bool last = OnLastQuestion();
  bool stickerDue = false;
  if (const PackHeaderData* header = game.PackHeader(packId); header && currentLevel != 1)
    stickerDue = std::find(header->stickerPosition.begin(), header->stickerPosition.end(), currentLevel) !=
                 header->stickerPosition.end();
  if (last) {
    isFinished = true;
    completedDate = game.RealDateText();
  } else {
    ++currentLevel;
  }
  const int reward = game.Config().rewardConfig.correctAnswerCoinReward;
  coinsEarned += reward;
  game.Tracked().AddCoinFromCorrectAnswer(reward);
  game.AddCoin(reward, coinPos);
  return stickerDue;
}

// Expects the level FinishQuestion has already moved on: positions 5 and 10 match levels 6 and 11,
// giving 0 and 1. On the last question it gives the last position's index, or -1 for an empty
// list. 0 is also the answer when nothing matches.
int Pack::GetUnlockStickerIndex(int stickerCount, const std::vector<int>& stickerPositions) const {
  if (currentLevel == GetQuestionLength()) return static_cast<int>(stickerPositions.size()) - 1;
  if (currentLevel != 1) {
    const int n = std::min<int>(stickerCount, static_cast<int>(stickerPositions.size()));
    for (int i = 0; i < n; ++i)
      if (currentLevel == stickerPositions[i] + 1) return i;
  }
  return 0;
}
