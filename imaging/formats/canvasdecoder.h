#pragma once
// The decoder through which the GDI+ layer loads PNG, JPEG, TIFF (its first
// page) and metafile (WMF, EMF) pictures: the library's own readers, giving
// 32-bit ARGB pixels (alpha from the file's transparency, else opaque; a
// metafile's ground is transparent where its records drew nothing). It runs
// within the GDI+ layer's load, under the same meter. Anything else, or a
// damaged file, is refused.

#include "platform/gdiplus/gdiplus.h"

namespace tess {

extern const GdipImageDecoder RDReaderImageDecoder;

} // namespace tess
