#pragma once
// The files of the text faces. The game draws its texts in DejaVu Sans, which it does not ship:
// Debian's fonts-dejavu-core has it. A face is looked for as a file in the given folders, in
// order (the game's own fonts folder first, then the system's DejaVu folder), and when none has
// it, fontconfig is asked for its best match to the family, which on a system without DejaVu is
// another sans face, so the texts are still drawn.
#include <string>
#include <vector>

namespace platform::desktop {

struct FontFace {
  std::string file;    // its file name in a fonts folder
  std::string family;  // what fontconfig is asked for
  bool bold = false;
};

inline const FontFace kTextFace{"DejaVuSans.ttf", "DejaVu Sans", false};
inline const FontFace kBoldFace{"DejaVuSans-Bold.ttf", "DejaVu Sans", true};

// Where Debian's fonts-dejavu-core puts the faces.
inline const char* kSystemDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// The face's file: the first folder that holds it, else fontconfig's match (when `askFontconfig`).
// Empty when neither has one.
std::string FindFontFile(const FontFace& face, const std::vector<std::string>& folders, bool askFontconfig = true);

// Fontconfig's best match for the face's family and weight among the scalable fonts: a file path,
// or empty when fontconfig knows no font at all.
std::string MatchFontFile(const FontFace& face);

}  // namespace platform::desktop
