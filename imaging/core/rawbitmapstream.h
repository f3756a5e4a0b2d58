#pragma once
// The raw bitmap record: signature "TRDBITMAPRAW", header fields, palette, rows
// as stored and optionally the alpha channel; all integers little-endian.
// Written and read by TRDBitmap::SaveRawToStream and TRDBitmap::LoadRawFromStream.
// The reader reads a stream that knows its size (memory, a file, a buffered
// stream) ahead through the buffered read stream and leaves it right after the
// record, or where a record cut short ended; an inflater is read as it is.
// Within a load its rows count with the load's meter (imaging/core/loadmeter.h),
// which may refuse them with ERDLoadRefused.

#include "imaging/core/bitmap.h"

namespace tess {

constexpr char RDRawBitmapSignature[12] = {'T', 'R', 'D', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};

} // namespace tess
