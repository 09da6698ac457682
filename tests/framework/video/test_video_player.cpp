// The video player on the frame loop, with the real decoder and the headless audio that counts
// what it is handed: frames decoded by the frame's clock, the sound handed a little ahead and
// never late, looping or holding the last frame, stopping with its node, and a clip that will
// not play reported once.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "framework/loop/FrameLoop.h"
#include "framework/scene/Node.h"
#include "framework/video/VideoManager.h"
#include "framework/video/VideoPlayer.h"
#include "framework/widgets/Image.h"
#include "platform/desktop/OggVideoDecoder.h"
#include "platform/headless/SilentAudio.h"
#include "support/Clips.h"
#include "support/ErrorCapture.h"
#include "support/TempDir.h"

using namespace ADVFramework;

namespace {

struct Stage {
  explicit Stage(const pellumo::clip::ClipRecipe& recipe, const std::string& name = "clip.ogv") {
    path = dir.File(name);
    const auto bytes = testsupport::MakeClipBytes(recipe);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    videos.Init(&decoder, &audio);
    node = root.CreateChild("Clip");
    image = node->AddBehaviour<Image>();
    player = node->AddBehaviour<VideoPlayer>(videos);
  }
  // Frames of 1/60 s covering `seconds`.
  void Run(double seconds) { loop.Advance(static_cast<float>(seconds)); }

  testsupport::TempDir dir;
  std::string path;
  platform::desktop::OggVideoDecoder decoder;
  platform::headless::SilentAudio audio;
  VideoManager videos;
  Node root{"Root"};
  FrameLoop loop{root};
  Node* node = nullptr;
  Image* image = nullptr;
  VideoPlayer* player = nullptr;
};

pellumo::clip::ClipRecipe ThreeSeconds() {
  auto recipe = testsupport::SmallClipRecipe();
  recipe.fps = 24;
  recipe.seconds = 3;
  return recipe;
}

}  // namespace

TEST(VideoPlayer, FramesAreDecodedByTheFramesClockAndTheSoundIsHandedJustAhead) {
  Stage s(ThreeSeconds());
  ASSERT_TRUE(s.player->Play(s.path));
  // The first frame is there at once, on the Image under the player's key.
  EXPECT_EQ(s.player->FramesDecoded(), 1);
  EXPECT_EQ(s.image->sprite, s.player->TextureKey());
  EXPECT_TRUE(s.audio.StreamOpen());
  EXPECT_EQ(s.audio.StreamRate(), 22050);

  s.Run(2.0);
  // Frames 0 to 48 are due at 2 s (frame i at i / 24 s); each was decoded.
  EXPECT_EQ(s.player->FramesDecoded(), 49);
  EXPECT_NEAR(s.player->ClipSeconds(), 2.0, 1e-4);
  // The sound up to a quarter second ahead of the picture, and all of it reached the audio.
  const int64_t ahead = std::llround((s.player->ClipSeconds() + VideoPlayer::kSoundLead) * 22050);
  EXPECT_EQ(s.player->SamplesHanded(), ahead);
  EXPECT_EQ(s.audio.StreamedSamples(), ahead);
  EXPECT_NEAR(static_cast<double>(ahead), 2.25 * 22050, 2);

  // The picture the host would hand a renderer is frame 48's, as the clip decodes it alone.
  const auto pictures = s.videos.Pictures();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(*pictures[0].key, s.player->TextureKey());
  EXPECT_EQ(pictures[0].serial, 49u);
  std::string error;
  auto alone = s.decoder.Open(s.path, &error);
  ASSERT_NE(alone, nullptr) << error;
  platform::VideoPicture want;
  for (int i = 0; i <= 48; ++i) ASSERT_TRUE(alone->NextFrame(want, &error));
  EXPECT_EQ(pictures[0].picture->y, want.y);
  EXPECT_EQ(pictures[0].picture->u, want.u);
  EXPECT_TRUE(s.videos.AnyPlaying());
}

TEST(VideoPlayer, AStallSkipsTheSoundOfTheTimeGoneByAndCatchesUpAtMostASecond) {
  Stage s(ThreeSeconds());
  ASSERT_TRUE(s.player->Play(s.path));
  s.Run(0.5);
  const int64_t before = s.audio.StreamedSamples();
  // A frame 0.8 s late (a hitch): the picture catches up, the sound of those 0.8 s is passed
  // over, so what the device gets next is what goes with the picture now.
  s.loop.Tick(0.8f);
  EXPECT_EQ(s.player->FramesDecoded(), 1 + static_cast<int>(std::floor(s.player->ClipSeconds() * 24 + 1e-6)));
  // Handed before: up to 0.75 s; the clip is at 1.3 s now: 0.75 to 1.3 passed over, 1.3 to
  // 1.55 handed.
  EXPECT_NEAR(s.player->ClipSeconds(), 1.3, 1e-4);
  EXPECT_NEAR(static_cast<double>(s.audio.StreamedSamples() - before), VideoPlayer::kSoundLead * 22050, 2);
  // A longer stall moves the clip on by a second only.
  const double at = s.player->ClipSeconds();
  s.loop.Tick(5.0f);
  EXPECT_NEAR(s.player->ClipSeconds(), at + VideoPlayer::kMaxCatchUp, 1e-4);
}

TEST(VideoPlayer, AClipLoopsWhenToldAndOtherwiseHoldsItsLastFrame) {
  const auto recipe = testsupport::SmallClipRecipe();  // 1 s, 12 frames
  {
    Stage s(recipe);
    s.player->loop = true;
    ASSERT_TRUE(s.player->Play(s.path));
    s.Run(2.5);
    EXPECT_EQ(s.player->Loops(), 2);
    EXPECT_EQ(s.player->FramesDecoded(), 12 + 12 + 7);  // frames 0 to 6 of the third pass, at 2.5 s
    EXPECT_TRUE(s.player->Playing());
    // The sound goes on across the seams: 2.5 s of it and the lead, none missing.
    EXPECT_NEAR(static_cast<double>(s.audio.StreamedSamples()), 2.75 * 22050, 2);
  }
  {
    Stage s(recipe);
    s.player->loop = false;
    ASSERT_TRUE(s.player->Play(s.path));
    s.Run(2.5);
    EXPECT_TRUE(s.player->Ended());
    EXPECT_FALSE(s.player->Playing());
    EXPECT_FALSE(s.videos.AnyPlaying());
    EXPECT_EQ(s.player->FramesDecoded(), 12);
    EXPECT_EQ(s.player->Loops(), 0);
    // The last frame stays on the Image; the sound stops at the clip's end.
    EXPECT_TRUE(s.player->HasPicture());
    EXPECT_EQ(s.image->sprite, s.player->TextureKey());
    const int64_t handed = s.audio.StreamedSamples();
    EXPECT_EQ(handed, 22050);
    s.Run(1);
    EXPECT_EQ(s.audio.StreamedSamples(), handed);
  }
}

TEST(VideoPlayer, DisablingItsNodeStopsThePictureAndTheSoundAndPlayStartsOver) {
  Stage s(ThreeSeconds());
  ASSERT_TRUE(s.player->Play(s.path));
  s.Run(1);
  s.node->SetActive(false);
  EXPECT_FALSE(s.audio.StreamOpen()) << "the sound stops with the picture";
  EXPECT_FALSE(s.player->Playing());
  EXPECT_TRUE(s.videos.Pictures().empty());
  EXPECT_EQ(s.image->sprite, "");
  s.node->SetActive(true);
  ASSERT_TRUE(s.player->Play(s.path));
  EXPECT_EQ(s.player->FramesDecoded(), 1) << "from the start";
  EXPECT_EQ(s.audio.StreamsOpened(), 2);
  // A second player while one plays gets no sound (one stream at a time), but plays its picture.
  Node* other = s.root.CreateChild("Other");
  other->AddBehaviour<Image>();
  auto* second = other->AddBehaviour<VideoPlayer>(s.videos);
  testsupport::ErrorCapture errors;
  ASSERT_TRUE(second->Play(s.path));
  EXPECT_FALSE(second->HasSound());
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_NE(errors.messages[0].find("plays without sound"), std::string::npos) << errors.messages[0];
  EXPECT_NE(second->TextureKey(), s.player->TextureKey());
  EXPECT_EQ(s.videos.Pictures().size(), 2u);
}

TEST(VideoPlayer, AClipThatCannotBePlayedIsReportedOnceAndNotTriedAgain) {
  Stage s(testsupport::SmallClipRecipe());
  testsupport::ErrorCapture errors;
  // Cut short: refused when opened.
  const std::string cut = s.dir.File("cut.ogv");
  {
    std::ifstream in(s.path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
  }
  EXPECT_FALSE(s.player->Play(cut));
  EXPECT_TRUE(s.player->Failed());
  EXPECT_FALSE(s.player->HasPicture());
  EXPECT_EQ(s.image->sprite, "");
  EXPECT_FALSE(s.player->Play(cut));
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_NE(errors.messages[0].find("video " + cut + " not played: cut short"), std::string::npos)
      << errors.messages[0];

  // Opens, then a frame does not decode: playback ends there, reported once.
  auto streams = testsupport::ClipPackets(testsupport::MakeClipBytes(testsupport::SmallClipRecipe()));
  streams[0][3 + 4].data[0] |= 0x80;
  const std::string broken = s.dir.File("broken.ogv");
  const auto bytes = testsupport::MuxClip(streams);
  std::ofstream(broken, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  ASSERT_TRUE(s.player->Play(broken));
  s.Run(1);
  EXPECT_TRUE(s.player->Failed());
  EXPECT_FALSE(s.player->Playing());
  EXPECT_EQ(s.player->FramesDecoded(), 4);
  EXPECT_FALSE(s.audio.StreamOpen());
  EXPECT_EQ(s.image->sprite, "");
  EXPECT_FALSE(s.player->Play(broken)) << "not tried again";
  ASSERT_EQ(errors.messages.size(), 2u);
  EXPECT_NE(errors.messages[1].find("frame 4 cannot be decoded"), std::string::npos) << errors.messages[1];

  // The good clip still plays.
  EXPECT_TRUE(s.player->Play(s.path));
}

// A second game in the same process (tests do this) may end the framework's services while the
// first game's nodes still stand: their players let their clips and sound go, and play no more.
TEST(VideoPlayer, TheManagerMayGoBeforeItsPlayers) {
  testsupport::TempDir dir;
  const std::string path = dir.File("clip.ogv");
  const auto bytes = testsupport::MakeClipBytes(testsupport::SmallClipRecipe());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  platform::desktop::OggVideoDecoder decoder;
  platform::headless::SilentAudio audio;
  auto videos = std::make_unique<VideoManager>();
  videos->Init(&decoder, &audio);
  Node root("Root");
  FrameLoop loop(root);
  Node* node = root.CreateChild("Clip");
  node->AddBehaviour<Image>();
  auto* playing = node->AddBehaviour<VideoPlayer>(*videos);
  Node* idle = root.CreateChild("Idle");
  idle->AddBehaviour<Image>();
  auto* waiting = idle->AddBehaviour<VideoPlayer>(*videos);
  ASSERT_TRUE(playing->Play(path));
  videos.reset();
  EXPECT_FALSE(audio.StreamOpen());
  EXPECT_FALSE(playing->Playing());
  loop.Advance(0.5f);
  EXPECT_FALSE(waiting->Play(path));
  EXPECT_TRUE(waiting->Failed());
}
