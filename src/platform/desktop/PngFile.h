#pragma once
// Writes pixels as a PNG file (SDL_image), whole or a part of them.
#include <string>

#include "platform/Renderer.h"
#include "platform/Screen.h"

namespace platform::desktop {

// `area` (when not null) is cut to the buffer first; false with a reason when nothing is left,
// the buffer is empty or the file cannot be written.
bool WritePng(const PixelBuffer& pixels, const std::string& path, std::string* error, const PixelRect* area = nullptr);

}  // namespace platform::desktop
