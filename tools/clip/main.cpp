// pellumo-clip: makes the devkit's test ad clip (see ClipMaker.h).
#include <iostream>
#include <string>

#include "ClipMaker.h"
#include "CommandLine.h"

// Exits with 0 when the clip is written or help or version was asked for, 1 when encoding or
// writing fails, and 2 on misuse.
int main(int argc, char** argv) {
  CLI::App app("Makes the devkit's test ad clip: a cartoon and its sound, drawn here, as Ogg Theora and Vorbis.",
               "pellumo-clip");
  pellumo::cli::Configure(app);
  // The options write straight into this recipe, so one that is not given keeps the default set in
  // ClipRecipe.
  pellumo::clip::ClipRecipe recipe;
  std::string out;
  app.add_option("OUT", out, "the clip to write (.ogv)")->type_name("FILE")->required();
  app.add_option("--width", recipe.width, "picture width in pixels, even (default 384)")
      ->check(pellumo::cli::Quiet(CLI::Range(16, 1920)));
  app.add_option("--height", recipe.height, "picture height in pixels, even (default 320)")
      ->check(pellumo::cli::Quiet(CLI::Range(16, 1080)));
  app.add_option("--fps", recipe.fps, "frames a second (default 24)")->check(pellumo::cli::Quiet(CLI::Range(1, 60)));
  app.add_option("--seconds", recipe.seconds, "length (default 5)")->check(pellumo::cli::Quiet(CLI::Range(0.1, 60.0)));
  app.add_option("--sample-rate", recipe.sampleRate, "sound samples a second, 0 for none (default 22050)")
      ->check(pellumo::cli::Quiet(CLI::Range(0, 48000)));
  app.add_option("--quality", recipe.quality, "Theora quality 0..63 (default 48)")
      ->check(pellumo::cli::Quiet(CLI::Range(0, 63)));
  // A status here means the program is finished; without one the options are filled in and it goes
  // on.
  if (auto status = pellumo::cli::Parse(app, argc, argv)) return *status;
  // Evenness is checked after parsing because the ranges above cannot express it.
  if (recipe.width % 2 || recipe.height % 2) return pellumo::cli::Misuse(app, "the width and height must be even");
  // The range admits 0 to 48000, and this closes the gap between 0, which means no sound, and
  // 8000.
  if (recipe.sampleRate != 0 && recipe.sampleRate < 8000)
    return pellumo::cli::Misuse(app, "a sample rate is 8000 or more");
  std::string error;
  if (!pellumo::clip::MakeClip(recipe, out, &error)) {
    std::cerr << "pellumo-clip: " << error << "\n";
    return 1;
  }
  return 0;
}
