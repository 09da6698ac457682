#pragma once
// The devkit's test ad clip, made from pictures and a sound drawn here: a cartoon (a sky with
// drifting clouds and a turning sun over rolling hills, a beach ball bouncing across) and its
// sound (a soft tune, and a "boing" each time the ball lands), encoded as Ogg Theora video with
// Vorbis sound. Everything in it repeats over the clip's length, so it loops without a seam.
//
// The shipped clip (assets/devkit/test_ad.ogv) is this tool's output with the default recipe:
//   pellumo-clip assets/devkit/test_ad.ogv
// The same recipe and library versions give the same bytes (fixed stream serials, no timestamps).
#include <cstdint>
#include <string>
#include <vector>

namespace pellumo::clip {

struct ClipRecipe {
  int width = 384;  // the picture, in pixels (even)
  int height = 320;
  int fps = 24;
  double seconds = 5;
  int sampleRate = 22050;     // mono; 0: a clip without sound
  int quality = 48;           // Theora's 0..63
  float soundQuality = 0.1f;  // Vorbis's -0.1..1
};

// Frame `index` of the cartoon, RGB, 8 bits a channel, rows top to bottom.
std::vector<uint8_t> DrawFrame(const ClipRecipe& recipe, int index);
// The whole sound, mono samples in -1..1.
std::vector<float> DrawSound(const ClipRecipe& recipe);
// The sky's colour at row `y` of the picture (what is behind everything else there).
void SkyColour(const ClipRecipe& recipe, int y, uint8_t rgb[3]);

// Encodes the clip to `path`; false with the reason.
bool MakeClip(const ClipRecipe& recipe, const std::string& path, std::string* error);
// The same, in memory.
bool EncodeClip(const ClipRecipe& recipe, std::vector<uint8_t>* out, std::string* error);

}  // namespace pellumo::clip
