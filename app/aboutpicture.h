#pragma once
// The picture of the about window: a camera with a wide lens beside a strip of
// film, drawn in code so the program carries no picture file. The caller owns
// the bitmap.

#include <memory>

namespace tess {

class TBitmap;

// Its size in pixels.
inline constexpr int kAboutPictureWidth = 128;
inline constexpr int kAboutPictureHeight = 96;

std::unique_ptr<TBitmap> NewAboutPicture();

} // namespace tess
