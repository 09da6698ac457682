// The Ogg Theora/Vorbis decoder on clips the devkit's clip maker makes: every picture decoded
// in order and as it was drawn, the sound as it was drawn, a second pass the same as the first,
// damaged clips refused whole with the reason, and the shipped test ad clip.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "ClipMaker.h"
#include "platform/desktop/OggVideoDecoder.h"
#include "support/Clips.h"
#include "support/TempDir.h"

using platform::VideoPicture;
using platform::desktop::OggVideoDecoder;
using platform::desktop::OggVideoLimits;

namespace {

std::unique_ptr<platform::IVideoClip> Open(std::vector<uint8_t> bytes, std::string* error = nullptr,
                                           OggVideoLimits limits = {}) {
  OggVideoDecoder decoder(limits);
  std::string why;
  auto clip = decoder.OpenBytes(std::move(bytes), &why);
  if (error) *error = why;
  return clip;
}

std::vector<VideoPicture> AllFrames(platform::IVideoClip& clip) {
  std::vector<VideoPicture> frames;
  VideoPicture p;
  std::string error;
  while (clip.NextFrame(p, &error)) frames.push_back(p);
  EXPECT_EQ(error, "");
  return frames;
}

// The best normalised correlation of `got` with `want` within `maxLag` samples either way.
double BestCorrelation(const std::vector<int16_t>& got, const std::vector<float>& want, int maxLag) {
  double best = -1;
  for (int lag = -maxLag; lag <= maxLag; lag += 1) {
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const long j = static_cast<long>(i) + lag;
      if (j < 0 || j >= static_cast<long>(got.size())) continue;
      const double x = want[i], y = got[static_cast<size_t>(j)] / 32767.0;
      sxy += x * y, sxx += x * x, syy += y * y;
    }
    if (sxx > 0 && syy > 0) best = std::max(best, sxy / std::sqrt(sxx * syy));
  }
  return best;
}

}  // namespace

TEST(VideoClips, EveryFrameIsDecodedInOrderAsItWasDrawn) {
  const auto recipe = testsupport::SmallClipRecipe();
  auto clip = Open(testsupport::MakeClipBytes(recipe));
  ASSERT_NE(clip, nullptr);
  const platform::VideoClipInfo& info = clip->Info();
  EXPECT_EQ(info.width, 96);
  EXPECT_EQ(info.height, 80);
  EXPECT_DOUBLE_EQ(info.framesPerSecond, 12);
  EXPECT_EQ(info.frameCount, 12);
  EXPECT_DOUBLE_EQ(info.Seconds(), 1);
  EXPECT_EQ(info.soundRate, 22050);
  EXPECT_EQ(info.soundChannels, 1);

  const std::vector<VideoPicture> frames = AllFrames(*clip);
  ASSERT_EQ(frames.size(), 12u);
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(frames[i].y.size(), 96u * 80u);
    ASSERT_EQ(frames[i].u.size(), 48u * 40u);
    // Each picture is its own drawing, not its neighbour's: the ball moves between frames.
    const double own = testsupport::MeanDifference(frames[i], pellumo::clip::DrawFrame(recipe, static_cast<int>(i)));
    const double next =
        testsupport::MeanDifference(frames[i], pellumo::clip::DrawFrame(recipe, static_cast<int>((i + 3) % 12)));
    EXPECT_LT(own, 5) << "frame " << i;
    EXPECT_LT(own, next) << "frame " << i;
  }
  VideoPicture after;
  std::string error;
  EXPECT_FALSE(clip->NextFrame(after, &error));
  EXPECT_EQ(error, "") << "the end is no failure";
}

TEST(VideoClips, TheSoundIsTheOneDrawnAndComesInStretchesUpToTheTimeAskedFor) {
  const auto recipe = testsupport::SmallClipRecipe();
  auto clip = Open(testsupport::MakeClipBytes(recipe));
  ASSERT_NE(clip, nullptr);
  std::vector<int16_t> sound;
  std::string error;
  // A stretch at a time, as playback asks: each ends exactly at the time asked for.
  for (int k = 1; k <= 8; ++k) {
    ASSERT_TRUE(clip->ReadSound(k * 0.1, sound, &error)) << error;
    EXPECT_EQ(sound.size(), static_cast<size_t>(std::llround(k * 0.1 * 22050))) << k;
  }
  ASSERT_TRUE(clip->ReadSound(10, sound, &error)) << error;  // past the end: what is left
  EXPECT_NEAR(static_cast<double>(sound.size()), 22050, 2048);
  const std::vector<float> drawn = pellumo::clip::DrawSound(recipe);
  EXPECT_GT(BestCorrelation(sound, drawn, 16), 0.95);
  // Asking again for a time already read adds nothing.
  const size_t had = sound.size();
  ASSERT_TRUE(clip->ReadSound(0.5, sound, &error));
  EXPECT_EQ(sound.size(), had);

  // A clip without sound has none to give, and plays its pictures all the same.
  auto silent = Open(testsupport::MakeClipBytes(testsupport::SmallClipRecipe(false)));
  ASSERT_NE(silent, nullptr);
  EXPECT_EQ(silent->Info().soundRate, 0);
  std::vector<int16_t> none;
  EXPECT_TRUE(silent->ReadSound(1, none, &error));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(AllFrames(*silent).size(), 12u);
}

TEST(VideoClips, AfterARewindTheSamePicturesAndSoundComeAgain) {
  auto clip = Open(testsupport::MakeClipBytes(testsupport::SmallClipRecipe()));
  ASSERT_NE(clip, nullptr);
  std::string error;
  const std::vector<VideoPicture> first = AllFrames(*clip);
  std::vector<int16_t> soundFirst;
  ASSERT_TRUE(clip->ReadSound(0.7, soundFirst, &error));
  ASSERT_TRUE(clip->Rewind(&error)) << error;
  const std::vector<VideoPicture> second = AllFrames(*clip);
  std::vector<int16_t> soundSecond;
  ASSERT_TRUE(clip->ReadSound(0.7, soundSecond, &error));
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(second[i].y, first[i].y) << i;
    EXPECT_EQ(second[i].v, first[i].v) << i;
  }
  EXPECT_EQ(soundSecond, soundFirst);
}

TEST(VideoClips, ADamagedOrForeignFileIsRefusedWholeWithTheReason) {
  const std::vector<uint8_t> good = testsupport::MakeClipBytes(testsupport::SmallClipRecipe());
  const auto packets = testsupport::ClipPackets(good);
  ASSERT_EQ(packets.size(), 2u);
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
  auto flipped = [&](size_t at) {
    auto b = good;
    b[at] ^= 0x5a;
    return b;
  };
  // The last page of the video, dropped whole: every page left is whole and checksummed.
  auto withoutVideoEnd = [&] {
    auto streams = packets;
    streams[0].back().eos = false;
    streams[0].pop_back();
    return testsupport::MuxClip(streams);
  };
  auto headersOnly = [&] {
    auto streams = packets;
    streams[0].resize(3);
    streams[0].back().eos = true;
    streams[1].resize(3);
    streams[1].back().eos = true;
    return testsupport::MuxClip(streams);
  };
  auto noVideo = [&] {
    auto streams = packets;
    streams.erase(streams.begin());
    return testsupport::MuxClip(streams);
  };
  // A picture within the limits in a coded frame far wider (its width in macroblocks, bytes 10
  // and 11 of the first header): the decoder would work on the whole frame.
  auto hugeFrame = [&] {
    auto streams = packets;
    streams[0][0].data[10] = 0x10;
    streams[0][0].data[11] = 0x00;
    return testsupport::MuxClip(streams);
  };
  auto brokenVideoHeader = [&] {
    auto streams = packets;
    streams[0][2].data.resize(streams[0][2].data.size() / 3);  // the setup header, cut
    return testsupport::MuxClip(streams);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not an Ogg clip"},
      {"a PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, "not an Ogg clip"},
      {"cut in half", cut(good.size() / 2), "cut short"},
      {"cut by one byte", cut(good.size() - 1), "cut short"},
      {"cut inside the headers", cut(300), "cut short"},
      {"a byte altered in the middle", flipped(good.size() / 2), "checksum"},
      {"a byte altered in the first page", flipped(40), "checksum"},
      {"a byte altered in the last page", flipped(good.size() - 3), "checksum"},
      {"the video's last page missing", withoutVideoEnd(), "cut short: the video stops before its end"},
      {"headers and no frames", headersOnly(), "no frames"},
      {"sound alone", noVideo(), "no Theora video"},
      {"a video header cut short", brokenVideoHeader(), "headers are damaged"},
      {"a coded frame far wider than its picture", hugeFrame(), "a coded frame of 65536x80 pixels, above 1920x1088"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Open(c.bytes, &error), nullptr) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // What the game may be handed is bounded too.
  OggVideoLimits small;
  small.maxWidth = 64;
  std::string error;
  EXPECT_EQ(Open(good, &error, small), nullptr);
  EXPECT_NE(error.find("a picture of 96x80 pixels"), std::string::npos) << error;
  small = {};
  small.maxBytes = good.size() - 1;
  EXPECT_EQ(Open(good, &error, small), nullptr);
  EXPECT_NE(error.find("above the limit"), std::string::npos) << error;
  // And the clip put back together unchanged still plays.
  EXPECT_NE(Open(testsupport::MuxClip(packets), &error), nullptr) << error;
}

TEST(VideoClips, AFrameOrSoundPacketThatCannotBeDecodedEndsWithTheReason) {
  const auto packets = testsupport::ClipPackets(testsupport::MakeClipBytes(testsupport::SmallClipRecipe()));
  auto streams = packets;
  // A data packet that claims to be a header, behind whole, checksummed pages.
  streams[0][3 + 5].data[0] |= 0x80;
  streams[1][3 + 4].data[0] |= 0x01;
  auto clip = Open(testsupport::MuxClip(streams));
  ASSERT_NE(clip, nullptr);
  VideoPicture p;
  std::string error;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(clip->NextFrame(p, &error)) << i << ": " << error;
  EXPECT_FALSE(clip->NextFrame(p, &error));
  EXPECT_NE(error.find("frame 5 cannot be decoded"), std::string::npos) << error;
  std::vector<int16_t> sound;
  error.clear();
  EXPECT_FALSE(clip->ReadSound(1, sound, &error));
  EXPECT_NE(error.find("sound packet 7 cannot be decoded"), std::string::npos) << error;
}

TEST(VideoClips, TheShippedTestAdClipIsSmallAndIsTheCartoonTheClipMakerDraws) {
  const std::string path = std::string(PELLUMO_ASSETS_DIR) + "/devkit/test_ad.ogv";
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  ASSERT_TRUE(f) << path;
  EXPECT_LT(f.tellg(), 400 * 1024) << "a few seconds at a low resolution";
  OggVideoDecoder decoder;
  std::string error;
  auto clip = decoder.Open(path, &error);
  ASSERT_NE(clip, nullptr) << error;
  const pellumo::clip::ClipRecipe recipe;  // the shipped clip is the default one
  const platform::VideoClipInfo& info = clip->Info();
  EXPECT_EQ(info.width, recipe.width);
  EXPECT_EQ(info.height, recipe.height);
  EXPECT_DOUBLE_EQ(info.framesPerSecond, recipe.fps);
  EXPECT_DOUBLE_EQ(info.Seconds(), recipe.seconds);
  EXPECT_EQ(info.soundRate, recipe.sampleRate);
  VideoPicture p;
  for (int i = 0; i < info.frameCount; ++i) {
    ASSERT_TRUE(clip->NextFrame(p, &error)) << error;
    if (i % 30 == 7) {
      EXPECT_LT(testsupport::MeanDifference(p, pellumo::clip::DrawFrame(recipe, i)), 5) << "frame " << i;
    }
  }
}
