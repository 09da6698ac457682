#pragma once
// What an author's picture text draws: an emoji from the colour emoji font, or an image file
// of the source folder (see NamesImageFile: a text ending in .png, .jpg, .jpeg or .svg).
#include <filesystem>
#include <string>

#include "EmojiPictures.h"
#include "ImageFiles.h"

namespace pellumo::content {

// The largest an emoji's picture is built, whatever size is asked: the font's one strike is about
// 136 pixels, and past about three times that the edges shown on the largest screen are no
// sharper (a silhouette's edge ramp at 540 pixels: 10.9 from 160, 8.9 from 320, 8.6 from 384,
// 8.5 from 576), so a larger picture is only more bytes. An image file is built at the size asked.
inline constexpr int kLargestEmojiPicture = 384;

class PicturePainter {
 public:
  // Opens the emoji font; image files are looked for under `sourceFolder`.
  bool Open(const std::filesystem::path& sourceFolder, const std::string& fontPath, std::string* error);

  // What keeps `text` from being drawn as a picture; empty when it can be. An image file is read
  // and checked whole (decoded, or for SVG parsed and drawn once small), so that `check` finds
  // what a build would.
  std::string Problem(const std::string& text);
  // `text` drawn on a transparent square of `size` pixels (an emoji's at most
  // kLargestEmojiPicture), as a PNG file's bytes.
  bool RenderPng(const std::string& text, int size, std::string& png, std::string* error);
  // What the picture is drawn from, for the picture cache's key: the emoji's bytes, or the
  // image file's content hash and size; empty when the file cannot be read (nothing is cached).
  std::string Identity(const std::string& text);

 private:
  // Reads the image file `text` names into `bytes`; empty, or why it cannot be read.
  std::string Read(const std::string& text, std::string& bytes) const;
  // The image file `text` names, loaded; null with why when it cannot be. Only the last one is
  // kept: a source may hold many large files, and each is drawn at one or two sizes in a row.
  ImageFile* Loaded(const std::string& text, std::string* problem);

  EmojiPainter emoji_;
  std::filesystem::path folder_;
  std::string lastText_;
  std::string lastProblem_;
  ImageFile last_;
};

}  // namespace pellumo::content
