#pragma once
// The raw bitmap record: signature "TRDBITMAPRAW", header fields, palette, rows
// as stored and optionally the alpha channel; all integers little-endian.
// Written and read by TRDBitmap::SaveRawToStream and TRDBitmap::LoadRawFromStream.

#include "imaging/core/bitmap.h"

namespace tess {

constexpr char RDRawBitmapSignature[12] = {'T', 'R', 'D', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};

} // namespace tess
