#pragma once
// What the JPEG library needs from us: an error manager that never prints and
// never lets a C++ exception cross the library's C frames, and source and
// destination managers over a TStream with 64 KB buffers.
//
// A fatal library error jumps (longjmp) back to the innermost RDJpegProtect
// around the library call; only there, in our own frame, does it become an
// ERDJpegException. Include this header only from .cpp files.

#include "platform/sys/exception.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace tess {

class TStream;

TESS_EXCEPTION_CLASS(ERDJpegException, Exception);

constexpr int RDJpegBufferSize = 65536;

struct TRDJpegErrorManager {
    jpeg_error_mgr Pub;      // the library's own record, first
    int32_t WarningCount;    // warnings since the last reset
    int32_t LastWarningCode; // msg_code moves on with every trace message; this does not
    bool* Aborting;          // the caller's flag, raised on every fatal error; may be null
    std::jmp_buf* Jump;      // the innermost RDJpegProtect, null outside the library
};

// Routines set, everything else zero. Every user copies it.
extern const TRDJpegErrorManager RDJpegErrorManagerTemplate;

inline TRDJpegErrorManager* RDJpegErrors(j_common_ptr Info) {
    return reinterpret_cast<TRDJpegErrorManager*>(Info->err);
}

// The fixed English text of a library message code; printed values show as "?".
std::string RDJpegMessageText(int Code);

// Runs Body, a lambda that only calls into the library (no C++ objects with
// destructors, nothing that throws). False when a fatal error jumped out of it;
// the error's code is then in the error manager's msg_code.
template <class F>
[[nodiscard]] bool RDJpegProtect(j_common_ptr Info, F&& Body) {
    TRDJpegErrorManager* errors = RDJpegErrors(Info);
    std::jmp_buf* outer = errors->Jump;
    std::jmp_buf here;
    errors->Jump = &here;
    if (setjmp(here) != 0) {
        errors->Jump = outer;
        return false;
    }
    Body();
    errors->Jump = outer;
    return true;
}

// An exception a callback caught while the library was running, if any: it is
// raised again in place of the library's error.
void RDJpegRaisePending(j_common_ptr Info);

// RDJpegProtect that raises ERDJpegException (or the callback's own exception).
template <class F>
void RDJpegCall(j_common_ptr Info, F&& Body) {
    if (!RDJpegProtect(Info, static_cast<F&&>(Body))) {
        RDJpegRaisePending(Info);
        throw ERDJpegException(RDJpegMessageText(Info->err->msg_code));
    }
}

// Source manager over a stream; one per decompressor, kept across installs.
struct TRDJpegStreamSource {
    jpeg_source_mgr Pub;
    TStream* Stream = nullptr;
    bool StartOfFile = false;
    bool* Aborting = nullptr;
    uint8_t* Buffer = nullptr; // RDJpegBufferSize bytes
    // A refill routine the caller put in place of ours, run inside a guard that
    // keeps its exceptions away from the library.
    boolean (*UserFill)(j_decompress_ptr) = nullptr;
    std::exception_ptr Pending;
};

struct TRDJpegStreamDest {
    jpeg_destination_mgr Pub;
    TStream* Stream = nullptr;
    bool* Aborting = nullptr;
    uint8_t* Buffer = nullptr; // null until init_destination
};

void RDJpegInstallStreamSource(j_decompress_ptr Decompressor, TStream* Stream, bool* Aborting);
void RDJpegFreeStreamSource(j_decompress_ptr Decompressor);
void RDJpegSetStreamDest(j_compress_ptr Compressor, TStream* Stream, bool* Aborting);
void RDJpegFreeStreamDest(j_compress_ptr Compressor);
// Puts the caller's refill routine (null: our own) in the installed source manager.
void RDJpegInstallUserFill(j_decompress_ptr Decompressor, boolean (*Routine)(j_decompress_ptr));

// The library's callbacks; exposed for the tests and the RAW services.
void RDJpegErrorExit(j_common_ptr Info);
void RDJpegEmitMessage(j_common_ptr Info, int MessageLevel);
boolean RDJpegFillInputBuffer(j_decompress_ptr Decompressor);
void RDJpegSkipInputData(j_decompress_ptr Decompressor, long Count);

} // namespace tess
