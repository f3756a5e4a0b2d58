#pragma once
// Finds the embedded JPEG preview of a camera file: CIFF files through the
// library's extractor; TIFF-structured files by the largest JPEG that a walk of
// their directories and sub-directories finds (JPEG interchange tags, and
// single strips of JPEG-compressed images). The walk visits each directory
// once and at most a fixed number of them, so a hostile file cannot loop it.

#include <cstdint>
#include <vector>

namespace tess {
class TStream;
}

namespace tess::rawpreview {

// Directories a walk reads at most.
inline constexpr int MaxPreviewDirectories = 64;

// The preview's bytes into Jpeg, with its size; false, Jpeg empty, when the
// stream holds none that reads as a JPEG image.
bool FindEmbeddedPreview(TStream* Stream, std::vector<uint8_t>& Jpeg, int& Width, int& Height);

} // namespace tess::rawpreview
