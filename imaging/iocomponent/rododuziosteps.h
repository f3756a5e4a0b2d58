#pragma once
// Steps the input/output component's files share: opening a file around a
// read or write, running a reader so that nothing it raises leaves the load,
// and the conversion a save makes first. Internal to imaging/io; borrows every
// pointer it is given.

#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

class TRDBitmap;

inline constexpr uint16_t kRDIOOpenRead = fmOpenRead | fmShareDenyWrite;
inline constexpr uint16_t kRDIOCreate = 0xFFFF;

// Runs a read routine. Whatever a file makes the reader do ends in the failure
// flag, never in an exception out of the load; the reason goes to the debug log.
// A reader that raises after it began to remake the image leaves it empty, not
// half made.
void RDIORunReader(const TRDReadRoutine& Read, TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params,
                   TRDProgressRecord& Progress);

// Opens the file, runs Body on it and closes it. When the opening or Body raises,
// the file is closed, Finish runs and the exception goes on to the caller.
void RDIORunOnFile(const std::wstring& FileName, uint16_t Mode, const std::function<void()>& Finish,
                   const std::function<void(TStream*)>& Body);

// Inside a catch block: the reason a load that raised it fails with.
const char* RDIOCaughtReason(const char* Otherwise);

// An image that is neither rd24RGB nor rd1g becomes rd24RGB.
void RDIOConvertForSave(TRDBitmap* Bitmap);

} // namespace tess
