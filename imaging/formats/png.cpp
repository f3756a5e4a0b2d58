#include "imaging/formats/png.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/markers.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/quantizer.h"
#include "imaging/core/readahead.h"
#include "imaging/core/streams.h"
#include "imaging/formats/pixelrows.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include "imaging/formats/pnglib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace tess {

namespace {

// libpng reports a fatal error by jumping back to the setjmp of the routine
// that drove it (ReadCore, WriteCore). Between that setjmp and the library no
// frame may own a C++ object with a destructor: every buffer lives in the
// context record, which belongs to the caller of the core routine.

constexpr char CreateError[] = "Error on creating PNG";

// Whether the codec stopped at a side past the limits the reader set (it
// warns of it, then stops at the header), for the reader's reason.
struct TCodecError {
    bool PastLimit = false;
};
void NoteLimit(png_structp Png, png_const_charp Message) {
    if (auto* e = static_cast<TCodecError*>(png_get_error_ptr(Png)); e && Message && std::strstr(Message, "user limit"))
        e->PastLimit = true;
}

[[noreturn]] void JumpOut(png_structp Png, png_const_charp Message) {
    NoteLimit(Png, Message);
    png_longjmp(Png, 1);
    __builtin_unreachable(); // the library's jump never returns; its loaded pointer does not say so
}
void IgnoreWarning(png_structp, png_const_charp) {}

int PixelsPerMetreToDpi(png_uint_32 PixelsPerMetre) {
    return int(std::nearbyint(double(PixelsPerMetre) / 100.0 * 2.54));
}
png_uint_32 DpiToPixelsPerMetre(int Dpi) { return png_uint_32(std::max(0.0, std::nearbyint(Dpi * 100.0 / 2.54))); }

// Latin-1 up to the first zero byte, or Length bytes, as UTF-8: a byte from
// 0x80 takes two. A text of ASCII alone is copied as it stands.
std::string Latin1ToUtf8(const char* Text, size_t Length) {
    const auto* zero = static_cast<const char*>(std::memchr(Text, 0, Length));
    const auto* end = zero ? zero : Text + Length;
    const auto wide = size_t(std::count_if(Text, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    std::string out;
    out.reserve(size_t(end - Text) + wide);
    if (wide == 0) return out.assign(Text, end);
    for (const char* p = Text; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
std::string Latin1ToUtf8(const std::string& Text) { return Latin1ToUtf8(Text.data(), Text.size()); }

// False when Text has a character beyond Latin-1.
bool Utf8ToLatin1(const std::string& Text, std::string& Out) {
    Out.clear();
    for (size_t i = 0; i < Text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c < 0x80) {
            Out += char(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < Text.size() && c <= 0xC3) {
            Out += char(((c & 0x03) << 6) | (static_cast<unsigned char>(Text[++i]) & 0x3F));
        } else {
            return false;
        }
    }
    return true;
}

bool IsAscii(const std::string& Text) {
    return std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A keyword the standard allows: 1 to 79 printable Latin-1 characters, no
// leading, trailing or double spaces. libpng refuses any other with an error.
bool ValidKeyword(const std::string& Latin1) {
    if (Latin1.empty() || Latin1.size() > 79 || Latin1.front() == ' ' || Latin1.back() == ' ') return false;
    for (size_t i = 0; i < Latin1.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(Latin1[i]);
        if (c < 32 || (c > 126 && c < 161)) return false;
        if (c == ' ' && i > 0 && Latin1[i - 1] == ' ') return false;
    }
    return true;
}

// ---- Reading

struct ReadContext {
    TStream* Stream = nullptr;
    bool* Aborting = nullptr;
    TRDBitmap* Bitmap = nullptr;
    TIOParamsVals* Params = nullptr;
    TRDProgressRecord* Progress = nullptr;
    bool ParamsOnly = false;
    bool HeaderRead = false; // text chunks after the image data are not kept
    std::vector<uint8_t> Buffer;
    std::vector<TRGB> Palette;
    int BitmapRows = 0;
    bool Allocated = false;
    std::vector<bool> RowWritten;     // rows that got at least one pass
    std::vector<uint8_t> TextScratch; // compressed texts inflate into it
};

constexpr size_t kTextWindowBytes = 32 * 1024;

void ReadData(png_structp Png, png_bytep Data, size_t Length) {
    auto* c = static_cast<ReadContext*>(png_get_io_ptr(Png));
    int64_t got = -1;
    // The codec reads a chunk's length and type, its data and its check apart
    // (image data in pieces): each read counts as a record, so that a file of
    // many empty chunks is paid for. No exception crosses the codec.
    try {
        if (RDLoadWorkAllowed(TRDLoadWork::Record, 1)) got = c->Stream->Read(Data, int64_t(Length));
    } catch (...) {
        got = -1;
    }
    if (got >= 0 && got < int64_t(Length)) c->Progress->FailReason = "PNG data cut short";
    if (got != int64_t(Length)) png_error(Png, "Read Error");
}

// A text up to its first zero byte, as the codec gave it, once the load
// allows its memory; false when it does not (the meter has tripped).
bool TextOf(const void* Data, size_t Size, std::string& Out) {
    const auto* zero = static_cast<const char*>(std::memchr(Data, 0, Size));
    const size_t length = zero ? size_t(zero - static_cast<const char*>(Data)) : Size;
    if (!RDLoadMemoryAllowed(int64_t(length))) return false;
    Out.assign(static_cast<const char*>(Data), length);
    return true;
}

// The text of a compressed text chunk, inflated under the load's meter into
// the context's scratch buffer, which grows to the longest text once and
// serves every chunk after it; the text is then copied out at its length.
// Only the bytes before the first zero are kept: the rest inflates through
// the buffer's start, to prove the data whole. Never a buffer grown by
// realloc, whose cost hangs on the heap: in place in a fresh one, a copy each
// step in one an earlier load left in pieces. False for data that does not
// inflate (the chunk is dropped).
bool InflateText(ReadContext& c, const png_byte* Data, size_t Size, std::string& Out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    TScopeGuard end([&] { inflateEnd(&z); });
    z.next_in = const_cast<png_bytep>(Data);
    z.avail_in = uInt(Size); // a chunk holds less than 2^31 bytes
    std::vector<uint8_t>& scratch = c.TextScratch;
    if (scratch.size() < kTextWindowBytes) scratch.resize(kTextWindowBytes);
    size_t kept = 0;
    bool cut = false; // a zero byte came: nothing after it is kept
    for (;;) {
        if (!cut && scratch.size() - kept < kTextWindowBytes) {
            const size_t room = 2 * scratch.size();
            if (!RDLoadMemoryAllowed(int64_t(room), int64_t(room - scratch.size()))) return false;
            scratch.resize(room);
        }
        uint8_t* at = cut ? scratch.data() : scratch.data() + kept;
        const size_t space = cut ? kTextWindowBytes : std::min(scratch.size() - kept, size_t(UINT32_MAX));
        z.next_out = at;
        z.avail_out = uInt(space);
        const int code = inflate(&z, Z_NO_FLUSH);
        const size_t made = space - z.avail_out;
        RDLoadWork(TRDLoadWork::InflateByte, int64_t(made));
        if (!cut) {
            const auto* zero = static_cast<const uint8_t*>(std::memchr(at, 0, made));
            kept += zero ? size_t(zero - at) : made;
            cut = zero != nullptr;
        }
        if (code == Z_STREAM_END) break;
        if (code != Z_OK) return false;
    }
    return TextOf(scratch.data(), kept, Out);
}

// One text chunk into the parameters: the keyword, and the text as UTF-8.
// The chunk is read here rather than by the codec, which inflates every
// compressed text whole before anyone may judge it: here each chunk is a
// record, and its inflation and its text ask the meter as they grow. What the
// codec kept is kept: a plain text's keyword may be of any length (without a
// zero, the whole chunk is the keyword); a compressed or international one
// needs a keyword of 1 to 79 bytes, a known coding and data that inflates.
void TakeTextChunk(ReadContext& c, const png_unknown_chunk& Chunk) {
    const std::string type(reinterpret_cast<const char*>(Chunk.name), 4);
    // An empty chunk has no keyword: nothing to keep (and no data to search).
    if (!Chunk.data || Chunk.size == 0) return;
    const png_byte* data = Chunk.data;
    const size_t size = Chunk.size;
    const png_byte* end = data + size;
    const auto* keyEnd = static_cast<const png_byte*>(std::memchr(data, 0, size));
    const bool plain = type == "tEXt";
    if (!plain && (!keyEnd || keyEnd == data || keyEnd - data > 79)) return;
    if (!keyEnd) keyEnd = end;
    const std::string key(reinterpret_cast<const char*>(data), size_t(keyEnd - data));
    const png_byte* p = std::min(keyEnd + 1, end);
    std::string text;
    bool utf8 = false;
    if (plain) {
        if (!TextOf(p, size_t(end - p), text)) return;
    } else if (type == "zTXt") {
        if (p >= end || *p != 0 || !InflateText(c, p + 1, size_t(end - p - 1), text)) return;
    } else {
        // Compression flag and method (read only for compressed text), then a
        // language tag and a translated keyword, each ended by a zero.
        if (end - p < 2 || p[0] > 1 || (p[0] == 1 && p[1] != 0)) return;
        const bool compressed = p[0] == 1;
        p += 2;
        for (int field = 0; field < 2; ++field) {
            p = static_cast<const png_byte*>(std::memchr(p, 0, size_t(end - p)));
            if (!p) return;
            ++p;
        }
        if (!(compressed ? InflateText(c, p, size_t(end - p), text) : TextOf(p, size_t(end - p), text))) return;
        utf8 = true;
    }
    // Latin-1 takes up to two bytes a character in UTF-8; ASCII stays as it is.
    if (!utf8 && !IsAscii(text)) {
        if (!RDLoadMemoryAllowed(int64_t(2 * text.size()))) return;
        text = Latin1ToUtf8(text);
    }
    c.Params->PNG_TextKeys.push_back(Latin1ToUtf8(key));
    c.Params->PNG_TextValues.push_back(std::move(text));
}

// The codec hands a chunk over once it has read the chunk's check, the
// bytes just read, but keeps a damaged one: the text is dropped, as the
// codec's own reading drops it.
bool CheckMatches(ReadContext& c, const png_unknown_chunk& Chunk) {
    uint8_t stored[4];
    const int64_t at = c.Stream->GetPosition();
    c.Stream->SetPosition(at - 4);
    const bool read = at >= 4 && c.Stream->Read(stored, 4) == 4;
    c.Stream->SetPosition(at);
    const uLong crc = crc32(crc32(0, Chunk.name, 4), Chunk.data, uInt(Chunk.data ? Chunk.size : 0));
    return read && LoadBE32(stored) == crc;
}

int ReadTextChunk(png_structp Png, png_unknown_chunkp Chunk) {
    auto* c = static_cast<ReadContext*>(png_get_user_chunk_ptr(Png));
    try {
        if (!RDLoadWorkAllowed(TRDLoadWork::Record, 1)) return -1;
        if (!c->HeaderRead && Chunk && CheckMatches(*c, *Chunk)) TakeTextChunk(*c, *Chunk);
    } catch (...) {
        // The meter's refusal, or memory: the load fails with the meter's reason.
        return -1;
    }
    return RDLoadRefused() ? -1 : 1;
}

// The reason reaches the component too (its load's fail reason).
void Fail(ReadContext& c, const char* Reason) {
    *c.Aborting = true;
    RDReaderFail(*c.Progress, Reason);
}

// Deflate codes at most 258 bytes in 2 bits: no data inflates further than this.
constexpr uint64_t MaxDeflateRatio = 1032;

// Whether the rest of the stream, inflated as far as deflate allows, can give
// the filtered rows the header declares. Called with the stream at the first
// image data chunk.
bool DataCanHoldRows(ReadContext& c, png_uint_32 Width, png_uint_32 Height, int Depth, int FileChannels) {
    const int64_t left = std::max<int64_t>(c.Stream->GetSize() - c.Stream->GetPosition(), 0);
    const uint64_t rowBytes = (uint64_t(Width) * uint64_t(Depth) * uint64_t(FileChannels) + 7) / 8 + 1;
    const uint64_t mostBytes = (uint64_t(left) + 1) * MaxDeflateRatio;
    return Height <= mostBytes / rowBytes;
}

void ReadBody(png_structp Png, png_infop Info, ReadContext& c) {
    TIOParamsVals& params = *c.Params;
    png_set_read_fn(Png, &c, ReadData);
    // The codec's own limit on a side (a million rows) is not the library's:
    // only the pixel limit refuses, and a side past it alone is past the limit.
    const int64_t most = RDGetMaxImagePixels();
    const png_uint_32 side = most <= 0 || most > 0x7fffffff ? 0x7fffffff : png_uint_32(most);
    png_set_user_limits(Png, side, side);
    // The text chunks come to TakeTextChunk in file order, the ones before the image data kept.
    params.PNG_TextKeys.clear();
    params.PNG_TextValues.clear();
    static const png_byte textChunks[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(Png, PNG_HANDLE_CHUNK_ALWAYS, textChunks, 3);
    png_set_read_user_chunk_fn(Png, &c, ReadTextChunk);
    png_read_info(Png, Info);
    c.HeaderRead = true;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(Png, Info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    const int fileChannels = png_get_channels(Png, Info); // before any transformation

    png_color_16p background = nullptr;
    if (png_get_bKGD(Png, Info, &background) && background) {
        auto scale = [&](png_uint_16 v) -> uint8_t {
            if (colourType == PNG_COLOR_TYPE_PALETTE) return uint8_t(v);
            if (depth == 16) return uint8_t(v >> 8);
            if (depth < 8) return uint8_t(v * 255 / ((1 << depth) - 1));
            return uint8_t(v);
        };
        if (colourType & PNG_COLOR_MASK_COLOR) {
            params.PNG_BACKGROUND = TRGB{scale(background->blue), scale(background->green), scale(background->red)};
        } else {
            uint8_t v = scale(background->gray);
            params.PNG_BACKGROUND = TRGB{v, v, v};
        }
    }

    const bool grey = colourType == PNG_COLOR_TYPE_GRAY;
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    const bool native = params.ISNATIVEPIXELFORMAT && (depth == 8 || depth == 16) && (grey || palette);
    if (native) {
        if (depth == 16) png_set_swap(Png);
    } else if (depth > 1) {
        if ((palette && depth >= 2) || (grey && depth < 8)) png_set_expand(Png);
        if (depth == 16) png_set_strip_16(Png);
        if (depth < 8) png_set_packing(Png);
        if (grey || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(Png);
        png_set_bgr(Png);
        png_set_tRNS_to_alpha(Png);
    }
    const int passes = png_set_interlace_handling(Png);
    png_read_update_info(Png, Info);
    const int channels = png_get_channels(Png, Info);

    params.SetImageCount(1);
    params.WIDTH = params.ORIGINALWIDTH = int(width);
    params.HEIGHT = params.ORIGINALHEIGHT = int(height);
    params.BITSPERSAMPLE = depth;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: params.SAMPLESPERPIXEL = 2; break;
    case PNG_COLOR_TYPE_RGB: params.SAMPLESPERPIXEL = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: params.SAMPLESPERPIXEL = 4; break;
    default: params.SAMPLESPERPIXEL = 1; break;
    }
    int dpiX = PixelsPerMetreToDpi(png_get_x_pixels_per_meter(Png, Info));
    int dpiY = PixelsPerMetreToDpi(png_get_y_pixels_per_meter(Png, Info));
    params.SetDpiX(dpiX != 0 ? dpiX : RDDefaultDPIX);
    params.SetDpiY(dpiY != 0 ? dpiY : RDDefaultDPIY);
    params.ColorMap.clear();
    params.COLORMAPCOUNT = 0;
    if (palette) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(Png, Info, &entries, &count) && entries) {
            for (int i = 0; i < count; ++i)
                params.ColorMap.push_back(TRGB{entries[i].blue, entries[i].green, entries[i].red});
            params.COLORMAPCOUNT = count;
        }
    }
    params.PNG_INTERLACED = interlace != PNG_INTERLACE_NONE;
    if (c.ParamsOnly) return;

    // The header's size is checked before anything of that size is allocated.
    if (!RDImageSizeAllowed(width, height)) return Fail(c, "image larger than the pixel limit");
    if (!DataCanHoldRows(c, width, height, depth, fileChannels)) return Fail(c, "too little data for the image size");
    TRDBitmap* bitmap = c.Bitmap;
    TRDPixelFormat format = rd24RGB;
    if (depth == 1 && grey) format = rd1g;
    else if (native && palette) format = rd8p;
    else if (native && grey) format = depth == 16 ? rd16g : rd8g;
    if (!bitmap->Allocate(int(width), int(height), format)) return Fail(c, "image could not be allocated");
    c.Allocated = true;
    c.BitmapRows = int(height);
    c.RowWritten.assign(height, false);
    // Later passes fill in around the pixels of earlier ones: start from black.
    if (interlace != PNG_INTERLACE_NONE)
        for (png_uint_32 y = 0; y < height; ++y)
            std::memset(bitmap->GetScanline(int(y)), 0, size_t(bitmap->GetRowLen()));
    if (format == rd8p) {
        for (int i = 0; i < 256; ++i)
            bitmap->SetPaletteColor(i, i < params.COLORMAPCOUNT ? params.ColorMap[size_t(i)] : TRGB{});
    }

    const bool alpha = channels == 4;
    const bool packedPalette = depth == 1 && palette;
    TRDBitmap* alphaChannel = nullptr;
    size_t rowBytes = png_get_rowbytes(Png, Info);
    if (alpha) {
        alphaChannel = bitmap->GetAlphaChannel();
        if (alphaChannel) alphaChannel->FullFlag = false;
    }
    // Passes after the first fill in only their own pixels: an interlaced image
    // keeps all its rows in the buffer.
    const bool viaBuffer = alpha || packedPalette;
    if (viaBuffer) c.Buffer.assign(passes > 1 ? rowBytes * height : rowBytes, 0);
    c.Palette.assign(2, TRGB{});
    for (int i = 0; i < 2 && i < params.COLORMAPCOUNT; ++i) c.Palette[size_t(i)] = params.ColorMap[size_t(i)];

    TRDProgressRecord& progress = *c.Progress;
    progress.RowStep = 100.0 / std::max(1.0, double(height) * passes);
    progress.RowCounter = 0;
    for (int pass = 0; pass < passes && !*c.Aborting; ++pass) {
        int last = -1;
        // An interlaced pass decodes only its own columns of its own rows; the
        // codec passes over the others at once.
        const png_uint_32 passWidth = passes > 1 ? PNG_PASS_COLS(width, pass) : width;
        const int64_t passBytes = width == 0 ? 0 : int64_t((uint64_t(rowBytes) * passWidth + width - 1) / width);
        for (png_uint_32 y = 0; y < height; ++y) {
            const bool inPass = passes == 1 || (passWidth != 0 && PNG_ROW_IN_INTERLACE_PASS(y, pass));
            // The codec inflates each row before it unfilters it: both are the
            // row's price, and its pixels taken apart from the buffer too.
            if (inPass) {
                RDLoadWork(TRDLoadWork::InflateByte, passBytes + 1);
                if (!RDLoadWorkAllowed(TRDLoadWork::DecodePixel, viaBuffer ? width : passWidth))
                    return Fail(c, RDLoadRefusal());
            }
            uint8_t* row = bitmap->GetScanline(int(y));
            if (viaBuffer && !inPass) {
                png_read_row(Png, c.Buffer.data() + (passes > 1 ? rowBytes * y : 0), nullptr);
            } else if (viaBuffer) {
                uint8_t* source = c.Buffer.data() + (passes > 1 ? rowBytes * y : 0);
                png_read_row(Png, source, nullptr);
                if (alpha) {
                    uint8_t* alphaRow = alphaChannel ? alphaChannel->GetScanline(int(y)) : nullptr;
                    row = bitmap->GetScanline(int(y));
                    for (png_uint_32 x = 0; x < width; ++x) {
                        std::memcpy(row + 3 * x, source + 4 * x, 3);
                        if (alphaRow) alphaRow[x] = source[4 * x + 3];
                    }
                } else {
                    for (png_uint_32 x = 0; x < width; ++x) {
                        bool set = pixcolor::GetBit(source, int(x));
                        std::memcpy(row + 3 * x, &c.Palette[set ? 1 : 0], 3);
                    }
                }
            } else {
                png_read_row(Png, row, nullptr);
            }
            c.RowWritten[y] = true;
            ++progress.RowCounter;
            if (progress.ProgressProc) {
                int percentage = int(progress.RowCounter * progress.RowStep);
                if (percentage != last) {
                    last = percentage;
                    progress.ProgressProc(progress.Sender, percentage);
                }
            }
            if (*c.Aborting) break;
        }
    }
    if (!*c.Aborting) png_read_end(Png, nullptr);
}

bool ReadCore(png_structp Png, png_infop Info, ReadContext& c) {
    if (setjmp(png_jmpbuf(Png))) return false;
    ReadBody(Png, Info, c);
    return true;
}

// ---- Writing

struct WriteContext {
    TStream* Stream = nullptr;
    bool* Aborting = nullptr;
    TRDBitmap* Bitmap = nullptr;
    TRDBitmap* Mask = nullptr;
    TIOParamsVals* Params = nullptr;
    TRDProgressRecord* Progress = nullptr;
    // The plan
    int ColourType = PNG_COLOR_TYPE_RGB;
    int Depth = 8;
    bool Interlaced = false;
    std::vector<TRGB> Palette;                   // palette colour type: the entries written
    std::unique_ptr<TRDBitmap> Colours;          // an rd24RGB copy for the quantizer to read
    std::unique_ptr<TRDQuantizer> Quantizer;     // palette and its indexes, when one was built
    std::unordered_map<uint32_t, uint8_t> Index; // colour -> the quantizer's index, remembered
    bool PaletteOwnIndexes = false;              // an rd8p bitmap written with its own palette
    int MonoThreshold = 128;                     // grey 1 bit from a bitmap that is not rd1g
    uint32_t MonoWhite = 0xFFFFFF;               // a two-colour image: the lighter colour
    bool MonoTwoColours = false;
    std::vector<uint8_t> Bgr, Out;
    std::vector<png_color> PaletteEntries;
    std::vector<png_text> Texts;
    std::vector<std::string> TextStore;
};

void WriteData(png_structp Png, png_bytep Data, size_t Length) {
    auto* c = static_cast<WriteContext*>(png_get_io_ptr(Png));
    int64_t written = -1;
    try {
        written = c->Stream->Write(Data, int64_t(Length));
    } catch (...) {
        written = -1;
    }
    if (written != int64_t(Length)) *c->Aborting = true;
}
void Flush(png_structp) {}

uint32_t Key(const uint8_t* Bgr) { return uint32_t(Bgr[0]) | uint32_t(Bgr[1]) << 8 | uint32_t(Bgr[2]) << 16; }

int GreyLevel(const uint8_t* Bgr) { return (Bgr[2] * 21 + Bgr[1] * 71 + Bgr[0] * 8) / 100; }

// The palette of the library's quantizer over the image (its own colours when
// they fit); an rd8p bitmap without a mask keeps its own palette and indexes.
// Grey images without a mask are written as grey.
void PlanPalette(WriteContext& c, int Entries, bool& Grey) {
    TRDBitmap* bitmap = c.Bitmap;
    const TRDPixelFormat format = bitmap->GetPixelFormat();
    if ((format == rd8g || format == rd16g) && !c.Mask) {
        Grey = true;
        return;
    }
    if (format == rd8p && !c.Mask) {
        Grey = bitmap->IsGrayScale();
        if (!Grey) {
            c.PaletteOwnIndexes = true;
            c.Palette.resize(256);
            for (int i = 0; i < 256; ++i) bitmap->GetPaletteColor(i, c.Palette[size_t(i)]);
        }
        return;
    }
    // The quantizer reads colour pixels only: other formats go through a copy.
    if (format != rd24RGB) {
        c.Colours = std::make_unique<TRDBitmap>(bitmap->GetWidth(), bitmap->GetHeight(), rd24RGB);
        c.Colours->CopyAndConvertFormat(bitmap);
        c.Bitmap = bitmap = c.Colours.get();
    }
    Grey = bitmap->IsGrayScale();
    if (Grey && !c.Mask) return;
    TRGB palette[256] = {};
    c.Quantizer = std::make_unique<TRDQuantizer>(bitmap, palette, Entries);
    c.Palette.assign(palette, palette + Entries);
    Grey = false;
}

// Distinct colours remembered at most: a photograph has millions.
constexpr size_t kRememberedColours = 1 << 16;

uint8_t PaletteIndexOf(WriteContext& c, const uint8_t* Bgr) {
    const uint32_t key = Key(Bgr);
    auto found = c.Index.find(key);
    if (found != c.Index.end()) return found->second;
    const int index = c.Quantizer->RGBIndex(TRGB{Bgr[0], Bgr[1], Bgr[2]});
    const auto entry = uint8_t(std::clamp(index, 0, int(c.Palette.size()) - 1));
    if (c.Index.size() < kRememberedColours) c.Index.emplace(key, entry);
    return entry;
}

// Fills c.Out (or points Row at the bitmap's own row) with one row as written.
png_bytep MakeRow(WriteContext& c, int Y) {
    TRDBitmap* bitmap = c.Bitmap;
    const int width = bitmap->GetWidth();
    const TRDPixelFormat format = bitmap->GetPixelFormat();
    uint8_t* row = bitmap->GetScanline(Y);
    uint8_t* out = c.Out.data();
    auto bgr = [&]() -> const uint8_t* {
        if (format == rd24RGB) return row;
        RDConvertRowToBGR(bitmap, row, c.Bgr.data(), width);
        return c.Bgr.data();
    };
    switch (c.ColourType) {
    case PNG_COLOR_TYPE_RGB:
        if (format == rd24RGB) return row;
        std::memcpy(out, bgr(), size_t(width) * 3);
        return out;
    case PNG_COLOR_TYPE_RGB_ALPHA: {
        const uint8_t* pixels = bgr();
        const uint8_t* alpha = c.Mask->GetScanline(Y);
        for (int x = 0; x < width; ++x) {
            std::memcpy(out + 4 * x, pixels + 3 * x, 3);
            out[4 * x + 3] = alpha[x];
        }
        return out;
    }
    case PNG_COLOR_TYPE_PALETTE: {
        if (c.PaletteOwnIndexes) return row;
        const uint8_t* pixels = bgr();
        if (c.Mask) {
            const uint8_t* alpha = c.Mask->GetScanline(Y);
            for (int x = 0; x < width; ++x)
                out[x] = alpha[x] == 255 ? uint8_t(PaletteIndexOf(c, pixels + 3 * x) + 1) : 0;
        } else {
            for (int x = 0; x < width; ++x) out[x] = PaletteIndexOf(c, pixels + 3 * x);
        }
        return out;
    }
    default: break; // grey
    }
    if (c.Depth == 1) {
        if (format == rd1g) return row;
        const uint8_t* pixels = bgr();
        std::memset(out, 0, size_t(width + 7) / 8);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixels + 3 * x;
            bool white = c.MonoTwoColours ? Key(p) == c.MonoWhite : GreyLevel(p) >= c.MonoThreshold;
            if (white) pixcolor::SetBit(out, x, true);
        }
        return out;
    }
    if (c.Depth == 16) {
        const uint8_t* pixels = (format == rd16g || format == rd8g) ? nullptr : bgr();
        for (int x = 0; x < width; ++x) {
            // Big-endian samples; a 16-bit bitmap keeps all its bits.
            if (format == rd16g) {
                out[2 * x] = row[2 * x + 1];
                out[2 * x + 1] = row[2 * x];
            } else {
                out[2 * x] = format == rd8g ? row[x] : pixels[3 * x + 1];
                out[2 * x + 1] = 0;
            }
        }
        return out;
    }
    if (format == rd8g) return row;
    if (format == rd16g) {
        for (int x = 0; x < width; ++x) out[x] = row[2 * x + 1];
        return out;
    }
    if (format == rd8p) {
        for (int x = 0; x < width; ++x) {
            TRGB p;
            bitmap->GetPaletteColor(row[x], p);
            out[x] = p.G;
        }
        return out;
    }
    const uint8_t* pixels = bgr();
    for (int x = 0; x < width; ++x) out[x] = pixels[3 * x + 1];
    return out;
}

void PlanMono(WriteContext& c) {
    TRDBitmap* bitmap = c.Bitmap;
    if (bitmap->GetPixelFormat() == rd1g) return;
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    c.Bgr.resize(size_t(width) * 3);
    uint32_t first = 0, second = 0;
    int distinct = 0;
    int64_t sum = 0;
    for (int y = 0; y < height; ++y) {
        RDConvertRowToBGR(bitmap, bitmap->GetScanline(y), c.Bgr.data(), width);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = c.Bgr.data() + 3 * x;
            sum += GreyLevel(p);
            uint32_t key = Key(p);
            if (distinct == 0) first = key, distinct = 1;
            else if (key != first && distinct == 1) second = key, distinct = 2;
            else if (key != first && key != second) distinct = 3;
        }
    }
    c.MonoThreshold = std::max<int>(1, int(sum / (int64_t(width) * height)));
    if (distinct <= 2) {
        c.MonoTwoColours = true;
        auto level = [](uint32_t k) {
            uint8_t b[3] = {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16)};
            return GreyLevel(b);
        };
        c.MonoWhite = (distinct == 2 && level(second) > level(first)) ? second : first;
        if (distinct == 1) c.MonoWhite = level(first) >= 128 ? first : 0xFFFFFFFF;
    }
}

void WriteBody(png_structp Png, png_infop Info, WriteContext& c) {
    TIOParamsVals& params = *c.Params;
    TRDBitmap* bitmap = c.Bitmap;
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    png_set_write_fn(Png, &c, WriteData, Flush);

    if (params.SAMPLESPERPIXEL == 1 && params.BITSPERSAMPLE != 1 && params.BITSPERSAMPLE != 8 &&
        params.BITSPERSAMPLE != 16)
        params.BITSPERSAMPLE = 8;

    bool grey = false;
    if (params.SAMPLESPERPIXEL == 1 && params.BITSPERSAMPLE == 1) {
        c.ColourType = PNG_COLOR_TYPE_GRAY;
        c.Depth = 1;
        PlanMono(c);
    } else if (params.SAMPLESPERPIXEL == 1) {
        c.ColourType = PNG_COLOR_TYPE_PALETTE;
        c.Depth = params.BITSPERSAMPLE;
        if (c.Mask) {
            c.Depth = 8;
            PlanPalette(c, 255, grey);
            c.Palette.insert(c.Palette.begin(), params.PNG_BACKGROUND);
            c.Palette.resize(256);
        } else {
            PlanPalette(c, 256, grey);
            if (grey) c.ColourType = PNG_COLOR_TYPE_GRAY;
            else c.Palette.resize(256);
        }
    } else {
        c.ColourType = c.Mask ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        c.Depth = 8;
    }
    c.Interlaced = params.PNG_INTERLACED;

    png_set_IHDR(Png, Info, png_uint_32(width), png_uint_32(height), c.Depth, c.ColourType,
                 c.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (c.ColourType == PNG_COLOR_TYPE_PALETTE) {
        for (const TRGB& entry : c.Palette) c.PaletteEntries.push_back(png_color{entry.R, entry.G, entry.B});
        png_set_PLTE(Png, Info, c.PaletteEntries.data(), int(c.PaletteEntries.size()));
        if (c.Mask) {
            png_byte transparent = 0;
            png_set_tRNS(Png, Info, &transparent, 1, nullptr);
        }
    }
    png_set_pHYs(Png, Info, DpiToPixelsPerMetre(params.DPIX), DpiToPixelsPerMetre(params.DPIY), PNG_RESOLUTION_METER);
    switch (params.PNG_FILTER) {
    case 0: png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE); break;
    case 1: png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB); break;
    case 2: png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH); break;
    default: break;
    }
    png_color_16 background{};
    if (c.ColourType == PNG_COLOR_TYPE_PALETTE && !c.Mask) {
        // The quantizer's entry for the background colour; an exact palette
        // without it (or the bitmap's own palette) takes the nearest entry.
        const TRGB& want = params.PNG_BACKGROUND;
        int best = c.Quantizer ? c.Quantizer->RGBIndex(want) : -1;
        if (best < 0 || best >= int(c.Palette.size())) {
            int bestDistance = INT32_MAX;
            for (size_t i = 0; i < c.Palette.size(); ++i) {
                const TRGB& p = c.Palette[i];
                int distance =
                    (p.R - want.R) * (p.R - want.R) + (p.G - want.G) * (p.G - want.G) + (p.B - want.B) * (p.B - want.B);
                if (distance < bestDistance) best = int(i), bestDistance = distance;
            }
        }
        background.index = png_byte(best);
    } else if (c.ColourType & PNG_COLOR_MASK_COLOR) {
        background.red = params.PNG_BACKGROUND.R;
        background.green = params.PNG_BACKGROUND.G;
        background.blue = params.PNG_BACKGROUND.B;
    }
    png_set_bKGD(Png, Info, &background);
    png_set_compression_level(Png, std::clamp(params.PNG_COMPRESSION, 0, 9));
    png_set_bgr(Png);

    size_t pairs = std::min(params.PNG_TextKeys.size(), params.PNG_TextValues.size());
    c.TextStore.reserve(pairs * 2);
    for (size_t i = 0; i < pairs; ++i) {
        std::string key, text;
        if (!Utf8ToLatin1(params.PNG_TextKeys[i], key) || !ValidKeyword(key)) continue;
        png_text entry{};
        // Text beyond ASCII goes into an international chunk, which holds UTF-8.
        bool international = !IsAscii(params.PNG_TextValues[i]);
        c.TextStore.push_back(key);
        entry.key = c.TextStore.back().data();
        c.TextStore.push_back(params.PNG_TextValues[i]);
        entry.text = c.TextStore.back().data();
        entry.compression = international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
        if (international) entry.itxt_length = c.TextStore.back().size();
        else entry.text_length = c.TextStore.back().size();
        c.Texts.push_back(entry);
    }
    if (!c.Texts.empty()) png_set_text(Png, Info, c.Texts.data(), int(c.Texts.size()));
    png_write_info(Png, Info);
    const int passes = png_set_interlace_handling(Png);

    size_t outBytes = size_t(width) * 4;
    if (c.ColourType == PNG_COLOR_TYPE_GRAY && c.Depth == 16) outBytes = size_t(width) * 2;
    c.Out.assign(outBytes + 8, 0);
    c.Bgr.resize(size_t(width) * 3);
    TRDProgressRecord& progress = *c.Progress;
    progress.RowStep = 100.0 / std::max(1.0, double(height) * passes);
    progress.RowCounter = 0;
    for (int pass = 0; pass < passes && !*c.Aborting; ++pass) {
        for (int y = 0; y < height; ++y) {
            png_bytep row = MakeRow(c, y);
            png_write_row(Png, row);
            ++progress.RowCounter;
            if (progress.ProgressProc)
                progress.ProgressProc(progress.Sender, int(progress.RowCounter * progress.RowStep));
            if (*c.Aborting) break;
        }
    }
    if (!*c.Aborting) png_write_end(Png, Info);
}

bool WriteCore(png_structp Png, png_infop Info, WriteContext& c) {
    if (setjmp(png_jmpbuf(Png))) return false;
    WriteBody(Png, Info, c);
    return true;
}

} // namespace

void RDReadPNGStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly) {
    bool localFlag = false;
    ReadContext c;
    c.Stream = Stream;
    // The codec asks for a chunk's length, type, data and check apart: a file
    // of many small chunks would cost a call into the system for each. The
    // stream is read ahead, and left where the image ended.
    TRDReadAhead ahead(Stream);
    c.Stream = ahead.Stream();
    c.Aborting = Progress.AbortFlag ? Progress.AbortFlag : &localFlag;
    c.Bitmap = Bitmap;
    c.Params = &Params;
    c.Progress = &Progress;
    c.ParamsOnly = ParamsOnly;

    TCodecError error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, JumpOut, NoteLimit);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return Fail(c, "out of memory");
    }
    bool ok = false;
    try {
        ok = ReadCore(png, info, c);
    } catch (const std::bad_alloc&) {
        Fail(c, "out of memory");
    } catch (...) {
        ok = false;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // A side past the limit is the file's size, not damage.
    if (!ok && !Progress.FailReason && error.PastLimit) Fail(c, "image larger than the pixel limit");
    if (!ok) Fail(c, Progress.FailReason ? Progress.FailReason : "damaged PNG data");
    // Rows no pass reached are black rather than whatever the memory held.
    if (c.Allocated)
        for (int y = 0; y < c.BitmapRows; ++y)
            if (!c.RowWritten[size_t(y)]) std::memset(Bitmap->GetScanline(y), 0, size_t(Bitmap->GetRowLen()));
}

void RDWritePNGStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      TRDBitmap* Mask) {
    bool localFlag = false;
    WriteContext c;
    c.Stream = Stream;
    c.Aborting = Progress.AbortFlag ? Progress.AbortFlag : &localFlag;
    c.Bitmap = Bitmap;
    c.Params = &Params;
    c.Progress = &Progress;
    const int width = Bitmap->GetWidth(), height = Bitmap->GetHeight();
    if (Mask && !Mask->FullFlag && Mask->GetWidth() >= width && Mask->GetHeight() >= height &&
        Mask->GetPixelFormat() == rd8g)
        c.Mask = Mask;
    if (width <= 0 || height <= 0 || !RDCanConvertRowToBGR(Bitmap->GetPixelFormat()))
        throw EInvalidGraphic(CreateError);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOut, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        throw EInvalidGraphic(CreateError);
    }
    bool ok = false;
    {
        TScopeGuard destroy([&] { png_destroy_write_struct(&png, &info); });
        ok = WriteCore(png, info, c);
    }
    if (!ok) throw EInvalidGraphic(CreateError);
}

bool RDTryPNGStream(TStream* Stream) {
    int64_t start = Stream->GetPosition();
    uint8_t header[8] = {};
    int64_t got = 0;
    try {
        got = Stream->Read(header, 8);
    } catch (...) {
        got = 0;
    }
    Stream->SetPosition(start);
    return got >= 4 && png_sig_cmp(header, 0, 4) == 0;
}

} // namespace tess
