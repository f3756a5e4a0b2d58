#include "imaging/iocomponent/rododuziosteps.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/iocomponent/iostartup.h"
#include "platform/sys/scopeguard.h"

namespace tess {

void RDIORunReader(const TRDReadRoutine& Read, TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params,
                   TRDProgressRecord& Progress) {
    try {
        Read(Stream, Bitmap, Params, Progress, false);
    } catch (const std::exception& E) {
        RDReaderFail(Progress, "the reader raised");
        RDDebugLog(std::string("Load failed: ") + E.what());
        return;
    } catch (...) {
        RDReaderFail(Progress, "the reader raised");
    }
    if (Progress.AbortFlag && *Progress.AbortFlag && Progress.FailReason)
        RDDebugLog(std::string("Load failed: ") + Progress.FailReason);
}

void RDIORunOnFile(const std::wstring& FileName, uint16_t Mode, const std::function<void()>& Finish,
                   const std::function<void(TStream*)>& Body) {
    // The file is closed before Finish runs.
    TScopeGuard finishOnThrow([&] { Finish(); });
    {
        TRDWideFileStream stream(FileName, Mode);
        Body(&stream);
    }
    finishOnThrow.Dismiss();
}

void RDIOConvertForSave(TRDBitmap* Bitmap) {
    TRDPixelFormat f = Bitmap->GetPixelFormat();
    if (f != rd24RGB && f != rd1g) Bitmap->SetPixelFormat(rd24RGB);
}

} // namespace tess
