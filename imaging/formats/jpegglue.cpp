#include "imaging/formats/jpegglue.h"

#include "imaging/core/constanttext.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>

namespace tess {

namespace {

// Codes 0 to 72: the texts the library hands to error_exit, values as "?".
constexpr auto FixedMessages = RDPackTexts([] {
    return std::to_array<std::string_view>({
        "Bogus message code ?",
        "Sorry, there are legal restrictions on arithmetic coding",
        "ALIGN_TYPE is wrong, please fix",
        "MAX_ALLOC_CHUNK is wrong, please fix",
        "Bogus buffer control mode",
        "Invalid component ID ? in SOS",
        "DCT coefficient out of range",
        "IDCT output block size ? not supported",
        "Bogus Huffman table definition",
        "Bogus input colorspace",
        "Bogus JPEG colorspace",
        "Bogus marker length",
        "Wrong JPEG library version: library is ?, caller expects ?",
        "Sampling factors too large for interleaved scan",
        "Invalid memory pool code ?",
        "Unsupported JPEG data precision ?",
        "Invalid progressive parameters Ss=? Se=? Ah=? Al=?",
        "Invalid progressive parameters at scan script entry ?",
        "Bogus sampling factors",
        "Invalid scan script at entry ?",
        "Improper call to JPEG library in state ?",
        "JPEG parameter struct mismatch: library thinks size is ?, caller expects ?",
        "Bogus virtual array access",
        "Buffer passed to JPEG library is too small",
        "Suspension not allowed here",
        "CCIR601 sampling not implemented yet",
        "Too many color components: ?, max ?",
        "Unsupported color conversion request",
        "Bogus DAC index ?",
        "Bogus DAC value 0x?",
        "Bogus DHT index ?",
        "Bogus DQT index ?",
        "Empty JPEG image (DNL not supported)",
        "Read from EMS failed",
        "Write to EMS failed",
        "Didn't expect more than one scan",
        "Input file read error",
        "Output file write error --- out of disk space?",
        "Fractional sampling not implemented yet",
        "Huffman code size table overflow",
        "Missing Huffman code table entry",
        "Maximum supported image dimension is ? pixels",
        "Empty input file",
        "Premature end of input file",
        "Cannot transcode due to multiple use of quantization table ?",
        "Scan script does not transmit all data",
        "Invalid color quantization mode change",
        "Not implemented yet",
        "Requested feature was omitted at compile time",
        "Backing store not supported",
        "Huffman table was not defined",
        "JPEG datastream contains no image",
        "Quantization table was not defined",
        "Not a JPEG file: starts with ?",
        "Insufficient memory (case ?)",
        "Cannot quantize more than ? color components",
        "Cannot quantize to fewer than ? colors",
        "Cannot quantize to more than ? colors",
        "Invalid JPEG file structure: two SOF markers",
        "Invalid JPEG file structure: missing SOS marker",
        "Unsupported JPEG process: SOF type ?",
        "Invalid JPEG file structure: two SOI markers",
        "Invalid JPEG file structure: SOS before SOF",
        "Failed to create temporary file ?",
        "Read failed on temporary file",
        "Seek failed on temporary file",
        "Write failed on temporary file --- out of disk space?",
        "Application transferred too few scanlines",
        "Unsupported marker type ?",
        "Virtual array controller messed up",
        "Image too wide for this implementation",
        "Read from XMS failed",
        "Write to XMS failed",
    });
});
constexpr int FixedMessageCount = int(FixedMessages.size());
static_assert(FixedMessageCount == 73);
static_assert(JERR_BAD_STRUCT_SIZE == 21 && JERR_TOO_LITTLE_DATA == 67 && JMSG_COPYRIGHT == 73 &&
              JWRN_TOO_MUCH_DATA == 123);

// The library's own text with each printf conversion reduced to "?".
std::string ReducedText(const char* Format) {
    std::string text;
    for (const char* p = Format; *p; ++p) {
        if (*p != '%') {
            text += *p;
            continue;
        }
        ++p;
        while (*p && std::strchr("-+ #0123456789.lhzjt", *p)) ++p;
        if (!*p) break;
        text += (*p == '%') ? '%' : '?';
    }
    return text;
}

void OutputMessage(j_common_ptr) {}
void FormatMessage(j_common_ptr, char* Buffer) { Buffer[0] = 0; }
void ResetErrorManager(j_common_ptr Info) {
    RDJpegErrors(Info)->WarningCount = 0;
    RDJpegErrors(Info)->LastWarningCode = 0;
    Info->err->msg_code = 0;
}

TRDJpegStreamSource* SourceOf(j_decompress_ptr Decompressor) {
    return reinterpret_cast<TRDJpegStreamSource*>(Decompressor->src);
}
TRDJpegStreamDest* DestOf(j_compress_ptr Compressor) { return reinterpret_cast<TRDJpegStreamDest*>(Compressor->dest); }

void InitSource(j_decompress_ptr Decompressor) { SourceOf(Decompressor)->StartOfFile = true; }
void TermSource(j_decompress_ptr) {}

// Calls the caller's refill routine; an exception it raises waits in the source
// manager while the library's error path jumps out.
boolean GuardedUserFill(j_decompress_ptr Decompressor) {
    TRDJpegStreamSource* source = SourceOf(Decompressor);
    bool failed = false;
    boolean result = FALSE;
    try {
        result = source->UserFill(Decompressor);
    } catch (...) {
        source->Pending = std::current_exception();
        failed = true;
    }
    if (failed) {
        Decompressor->err->msg_code = JERR_INPUT_EOF;
        Decompressor->err->error_exit(reinterpret_cast<j_common_ptr>(Decompressor));
    }
    return result;
}

// Writes Count bytes; a short write, or a stream that raises, raises the flag.
void WriteOut(TRDJpegStreamDest* Dest, int64_t Count) {
    int64_t written = 0;
    try {
        written = Dest->Stream->Write(Dest->Buffer, Count);
    } catch (...) {
        written = -1;
    }
    if (written != Count && Dest->Aborting) *Dest->Aborting = true;
}

void InitDestination(j_compress_ptr Compressor) {
    TRDJpegStreamDest* dest = DestOf(Compressor);
    if (!dest->Buffer) dest->Buffer = new uint8_t[RDJpegBufferSize];
    dest->Pub.next_output_byte = dest->Buffer;
    dest->Pub.free_in_buffer = RDJpegBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr Compressor) {
    TRDJpegStreamDest* dest = DestOf(Compressor);
    WriteOut(dest, RDJpegBufferSize);
    dest->Pub.next_output_byte = dest->Buffer;
    dest->Pub.free_in_buffer = RDJpegBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr Compressor) {
    TRDJpegStreamDest* dest = DestOf(Compressor);
    int64_t pending = RDJpegBufferSize - int64_t(dest->Pub.free_in_buffer);
    if (pending > 0) WriteOut(dest, pending);
    dest->Pub.next_output_byte = dest->Buffer;
    dest->Pub.free_in_buffer = RDJpegBufferSize;
}

} // namespace

const TRDJpegErrorManager RDJpegErrorManagerTemplate = {
    {RDJpegErrorExit,
     RDJpegEmitMessage,
     OutputMessage,
     FormatMessage,
     ResetErrorManager,
     0,
     {{0}},
     0,
     0,
     nullptr,
     0,
     nullptr,
     0,
     0},
    0,
    0,
    nullptr,
    nullptr,
};

std::string RDJpegMessageText(int Code) {
    if (Code >= 0 && Code < FixedMessageCount) return FixedMessages[size_t(Code)].data();
    if (Code == JMSG_COPYRIGHT || Code == JMSG_VERSION) return {};
    if (Code > JMSG_VERSION && Code <= JWRN_TOO_MUCH_DATA) {
        jpeg_error_mgr standard;
        jpeg_std_error(&standard);
        if (Code <= standard.last_jpeg_message && standard.jpeg_message_table[Code])
            return ReducedText(standard.jpeg_message_table[Code]);
    }
    return "Corrupted";
}

void RDJpegErrorExit(j_common_ptr Info) {
    TRDJpegErrorManager* errors = RDJpegErrors(Info);
    if (errors->Aborting) *errors->Aborting = true;
    // Ending a coding before every row moved is how a caller stops early.
    if (Info->err->msg_code == JERR_TOO_LITTLE_DATA) return;
    if (errors->Jump) std::longjmp(*errors->Jump, 1);
    // A library call outside RDJpegProtect is a programming error; there is no
    // frame to return to and the library must not continue.
    std::terminate();
}

void RDJpegEmitMessage(j_common_ptr Info, int MessageLevel) {
    if (MessageLevel != -1) return;
    ++RDJpegErrors(Info)->WarningCount;
    RDJpegErrors(Info)->LastWarningCode = Info->err->msg_code;
}

void RDJpegRaisePending(j_common_ptr Info) {
    if (!Info->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(Info);
    if (!d->src || SourceOf(d)->Pub.init_source != InitSource) return;
    std::exception_ptr pending;
    std::swap(pending, SourceOf(d)->Pending);
    if (pending) std::rethrow_exception(pending);
}

boolean RDJpegFillInputBuffer(j_decompress_ptr Decompressor) {
    TRDJpegStreamSource* source = SourceOf(Decompressor);
    int64_t count = 0;
    try {
        count = source->Stream ? source->Stream->Read(source->Buffer, RDJpegBufferSize) : 0;
    } catch (...) {
        // An unreadable stream is a stream that ended; it must be an error.
        count = -1;
        if (source->Aborting) *source->Aborting = true;
    }
    if (count <= 0) {
        if (source->StartOfFile && source->Aborting) *source->Aborting = true;
        source->Buffer[0] = 0xFF;
        source->Buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->Pub.next_input_byte = source->Buffer;
    source->Pub.bytes_in_buffer = size_t(count);
    source->StartOfFile = false;
    return TRUE;
}

void RDJpegSkipInputData(j_decompress_ptr Decompressor, long Count) {
    if (Count <= 0) return;
    jpeg_source_mgr* pub = Decompressor->src;
    while (Count > long(pub->bytes_in_buffer)) {
        Count -= long(pub->bytes_in_buffer);
        pub->bytes_in_buffer = 0;
        pub->fill_input_buffer(Decompressor);
        // The inserted end marker is all there is: stop at it.
        if (pub->bytes_in_buffer == 2 && pub->next_input_byte[0] == 0xFF && pub->next_input_byte[1] == JPEG_EOI) return;
    }
    pub->next_input_byte += Count;
    pub->bytes_in_buffer -= size_t(Count);
}

void RDJpegInstallStreamSource(j_decompress_ptr Decompressor, TStream* Stream, bool* Aborting) {
    TRDJpegStreamSource* source = SourceOf(Decompressor);
    if (!source || source->Pub.init_source != InitSource) {
        source = new TRDJpegStreamSource;
        source->Buffer = new uint8_t[RDJpegBufferSize];
        Decompressor->src = &source->Pub;
    }
    source->Pub.init_source = InitSource;
    source->Pub.fill_input_buffer = RDJpegFillInputBuffer;
    source->Pub.skip_input_data = RDJpegSkipInputData;
    source->Pub.resync_to_restart = jpeg_resync_to_restart;
    source->Pub.term_source = TermSource;
    source->Pub.next_input_byte = nullptr;
    source->Pub.bytes_in_buffer = 0;
    source->UserFill = nullptr;
    source->Stream = Stream;
    source->Aborting = Aborting;
}

void RDJpegFreeStreamSource(j_decompress_ptr Decompressor) {
    TRDJpegStreamSource* source = SourceOf(Decompressor);
    if (!source || source->Pub.init_source != InitSource) return;
    delete[] source->Buffer;
    delete source;
    Decompressor->src = nullptr;
}

// Installs the caller's refill routine behind the exception guard.
void RDJpegInstallUserFill(j_decompress_ptr Decompressor, boolean (*Routine)(j_decompress_ptr)) {
    TRDJpegStreamSource* source = SourceOf(Decompressor);
    if (!source || source->Pub.init_source != InitSource) return;
    source->UserFill = Routine;
    source->Pub.fill_input_buffer = Routine ? GuardedUserFill : RDJpegFillInputBuffer;
}

void RDJpegSetStreamDest(j_compress_ptr Compressor, TStream* Stream, bool* Aborting) {
    TRDJpegStreamDest* dest = DestOf(Compressor);
    if (!dest || dest->Pub.init_destination != InitDestination) {
        dest = new TRDJpegStreamDest;
        Compressor->dest = &dest->Pub;
    }
    dest->Pub.init_destination = InitDestination;
    dest->Pub.empty_output_buffer = EmptyOutputBuffer;
    dest->Pub.term_destination = TermDestination;
    dest->Stream = Stream;
    dest->Aborting = Aborting;
}

void RDJpegFreeStreamDest(j_compress_ptr Compressor) {
    TRDJpegStreamDest* dest = DestOf(Compressor);
    if (!dest || dest->Pub.init_destination != InitDestination) return;
    delete[] dest->Buffer;
    delete dest;
    Compressor->dest = nullptr;
}

} // namespace tess
