#pragma once
// The decoder through which the GDI+ layer loads PNG and JPEG pictures: the
// library's own readers, giving 32-bit ARGB pixels (alpha from the file's
// transparency, else opaque). Anything else, or a damaged file, is refused.

#include "platform/gdiplus/gdiplus.h"

namespace tess {

extern const GdipImageDecoder RDReaderImageDecoder;

} // namespace tess
