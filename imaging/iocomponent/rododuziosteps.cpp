#include "imaging/iocomponent/rododuziosteps.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/iocomponent/iostartup.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"

#include <new>

namespace tess {

void RDIORunReader(const TRDReadRoutine& Read, TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params,
                   TRDProgressRecord& Progress) {
    const int width = Bitmap ? Bitmap->GetWidth() : 0, height = Bitmap ? Bitmap->GetHeight() : 0;
    const TRDPixelFormat format = Bitmap ? Bitmap->GetPixelFormat() : rdNull;
    auto dropHalfRead = [&] {
        if (Bitmap &&
            (Bitmap->GetWidth() != width || Bitmap->GetHeight() != height || Bitmap->GetPixelFormat() != format))
            Bitmap->FreeImage(true);
    };
    try {
        if (Stream) RDLoadInput(Stream->GetSize());
        Read(Stream, Bitmap, Params, Progress, false);
    } catch (...) {
        RDReaderFail(Progress, RDIOCaughtReason("the reader raised"));
        try {
            throw;
        } catch (const std::exception& E) {
            RDDebugLog(std::string("Load failed: ") + E.what());
        } catch (...) {
        }
        dropHalfRead();
        return;
    }
    // A reader that caught the meter's refusal and went on is refused all the same.
    if (RDLoadRefused()) {
        RDReaderFail(Progress, RDLoadRefusal());
        RDDebugLog(std::string("Load refused: ") + RDLoadRefusal());
        dropHalfRead();
        return;
    }
    if (Progress.AbortFlag && *Progress.AbortFlag && Progress.FailReason)
        RDDebugLog(std::string("Load failed: ") + Progress.FailReason);
}

const char* RDIOCaughtReason(const char* Otherwise) {
    try {
        throw;
    } catch (const ERDLoadRefused&) {
        return RDLoadRefusal();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const EOutOfMemory&) {
        return "out of memory";
    } catch (const EStreamError&) {
        return "the file could not be read";
    } catch (...) {
        return Otherwise;
    }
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
