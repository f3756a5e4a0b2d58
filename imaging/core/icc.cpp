#include "imaging/core/icc.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/inkgrid.h"
#include "imaging/core/loadmeter.h"

#include "platform/colour/colourmanagement.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>

namespace tess {

namespace {

constexpr int MaxTags = 1000;
constexpr int MaxText = 1000;
constexpr size_t HeaderSize = 128;
constexpr size_t TagTableAt = HeaderSize + 4; // after the tag count
constexpr size_t TagEntrySize = 12;

// Text from Start up to its first zero byte before End (the end of its tag's data,
// inside the raw bytes); empty when it is not shorter than MaxText.
std::string TextAt(const std::vector<uint8_t>& Raw, size_t Start, size_t End) {
    if (Start >= End) return {};
    const size_t Limit = std::min(End, Start + MaxText);
    const auto* Zero = static_cast<const uint8_t*>(std::memchr(&Raw[Start], 0, Limit - Start));
    const size_t Len = Zero ? size_t(Zero - &Raw[Start]) : Limit - Start;
    if (Len >= MaxText) return {};
    return std::string(reinterpret_cast<const char*>(&Raw[Start]), Len);
}

COLORTYPE TypeOf(int Layout) {
    switch (Layout) {
    case rdiccCMYKInv:
    case rdiccCMYK6: return COLOR_CMYK;
    case rdiccLab: return COLOR_Lab;
    case rdiccGray: return COLOR_GRAY;
    case rdicc3Channel: return COLOR_3_CHANNEL;
    default: return COLOR_RGB;
    }
}

int BytesPerPixel(int Layout) {
    static constexpr int Sizes[] = {3, 3, 4, 6, 3, 1, 6, 6, 3};
    return Sizes[Layout];
}

WORD Wide(uint8_t V) { return WORD(V * 257); }

// Signed a and b bytes around the 16-bit encoding's zero, 0x8080.
WORD WideSigned(uint8_t V) { return WORD((int8_t(V) + 128) * 257); }

void Widen(int Layout, const uint8_t* P, COLOR& C) {
    C = {};
    switch (Layout) {
    case rdiccRGB:
    case rdicc3Channel: C.rgb = {Wide(P[0]), Wide(P[1]), Wide(P[2])}; break;
    case rdiccBGR: C.rgb = {Wide(P[2]), Wide(P[1]), Wide(P[0])}; break;
    case rdiccCMYKInv: C.cmyk = {Wide(255 - P[0]), Wide(255 - P[1]), Wide(255 - P[2]), Wide(255 - P[3])}; break;
    case rdiccCMYK6: C.cmyk = {Wide(P[0]), Wide(P[1]), Wide(P[2]), Wide(P[3])}; break;
    case rdiccLab: C.Lab = {Wide(P[0]), WideSigned(P[1]), WideSigned(P[2])}; break;
    case rdiccGray: C.gray.gray = Wide(P[0]); break;
    case rdiccRGB16LE: C.rgb = {WORD(P[0] | P[1] << 8), WORD(P[2] | P[3] << 8), WORD(P[4] | P[5] << 8)}; break;
    case rdiccRGB16BE: C.rgb = {WORD(P[0] << 8 | P[1]), WORD(P[2] << 8 | P[3]), WORD(P[4] << 8 | P[5])}; break;
    }
}

// The high byte, rounded: 16-bit results of an 8-bit source come back exactly.
uint8_t Narrow(WORD V) { return uint8_t((uint32_t(V) * 255 + 32767) / 65535); }

void NarrowTo(int Layout, const COLOR& C, uint8_t* P) {
    switch (Layout) {
    case rdiccRGB:
    case rdicc3Channel: P[0] = Narrow(C.rgb.red), P[1] = Narrow(C.rgb.green), P[2] = Narrow(C.rgb.blue); break;
    case rdiccBGR: P[0] = Narrow(C.rgb.blue), P[1] = Narrow(C.rgb.green), P[2] = Narrow(C.rgb.red); break;
    case rdiccCMYKInv:
        for (int I = 0; I < 4; ++I) P[I] = uint8_t(255 - Narrow(C.channels[I]));
        break;
    case rdiccCMYK6:
        for (int I = 0; I < 4; ++I) P[I] = Narrow(C.channels[I]);
        break;
    case rdiccLab:
        P[0] = Narrow(C.Lab.L);
        P[1] = uint8_t(int8_t(int(Narrow(C.Lab.a)) - 128));
        P[2] = uint8_t(int8_t(int(Narrow(C.Lab.b)) - 128));
        break;
    case rdiccGray: P[0] = Narrow(C.gray.gray); break;
    case rdiccRGB16LE:
        for (int I = 0; I < 3; ++I) P[2 * I] = uint8_t(C.channels[I]), P[2 * I + 1] = uint8_t(C.channels[I] >> 8);
        break;
    case rdiccRGB16BE:
        for (int I = 0; I < 3; ++I) P[2 * I] = uint8_t(C.channels[I] >> 8), P[2 * I + 1] = uint8_t(C.channels[I]);
        break;
    }
}

// The layout of a pixel format's rows, -1 for a format no transform takes.
int LayoutOf(TRDPixelFormat Format) {
    switch (Format) {
    case rd8g: return rdiccGray;
    case rd24RGB: return rdiccBGR;
    case rdCMYK: return rdiccCMYKInv;
    case rdRGB48: return rdiccRGB16LE;
    case rdCIELab: return rdiccLab;
    default: return -1;
    }
}

bool IsInk(int Layout) { return Layout == rdiccCMYKInv || Layout == rdiccCMYK6; }

// Colour records a call converts at a time: the scratch stays on the stack.
constexpr int RecordsAtOnce = 1024;

} // namespace

bool RDICCAvailable() { return CMSAvailable(); }

TRDICC::TRDICC() = default;

TRDICC::~TRDICC() { Clear(); }

void TRDICC::Clear() {
    FGrid.reset();
    if (FTransform) DeleteColorTransform(FTransform);
    FTransform = nullptr;
    if (FProfile) CloseColorProfile(FProfile);
    FProfile = nullptr;
    FRaw.clear();
    Description.clear();
    Notice.clear();
    Applied = false;
}

void TRDICC::LoadFromBuffer(const void* Data, int Length) {
    Clear();
    // A profile the load under way refuses the memory of is left out.
    if (Data && Length > 0 && !RDLoadMemoryAllowed(Length)) return;
    if (Data && Length > 0) {
        const auto* P = static_cast<const uint8_t*>(Data);
        FRaw.assign(P, P + Length);
    }
    OpenRaw();
}

void TRDICC::LoadSystemSRGB() {
    Clear();
    if (!RDICCAvailable()) return;
    const PROFILE P{PROFILE_FILENAME, CMSSystemSRGBName, DWORD(sizeof CMSSystemSRGBName)};
    FProfile = OpenColorProfileA(&P, PROFILE_READ, CMS_FILE_SHARE_READ, CMS_OPEN_EXISTING);
}

void TRDICC::Assign(const TRDICC* Source) {
    if (Source == this) return;
    Clear();
    if (!Source) return;
    FRaw = Source->FRaw;
    OpenRaw();
}

void TRDICC::OpenRaw() {
    if (RDICCAvailable() && !FRaw.empty()) {
        const PROFILE P{PROFILE_MEMBUFFER, FRaw.data(), DWORD(FRaw.size())};
        FProfile = OpenColorProfileA(&P, PROFILE_READ, CMS_FILE_SHARE_READ, CMS_OPEN_EXISTING);
    }
    ReadTexts();
}

// Every offset and size comes from the profile: each is checked against the raw
// length before a byte is read, and a text never leaves its own tag.
void TRDICC::ReadTexts() {
    Description.clear();
    Notice.clear();
    if (FRaw.size() < TagTableAt) return; // no room for the tag count after the header
    const auto Count = static_cast<int32_t>(LoadBE32(&FRaw[HeaderSize]));
    if (Count < 0 || Count > MaxTags) return;
    const int64_t RawLength = int64_t(FRaw.size());
    for (int32_t I = 0; I < Count; ++I) {
        const size_t At = TagTableAt + TagEntrySize * size_t(I);
        if (At + TagEntrySize > FRaw.size()) return; // the table itself runs out
        const auto Offset = static_cast<int32_t>(LoadBE32(&FRaw[At + 4]));
        const auto Size = static_cast<int32_t>(LoadBE32(&FRaw[At + 8]));
        if (Offset < 0 || Size < 0 || Offset > RawLength || Size > RawLength - Offset) return;
        const size_t End = size_t(Offset) + size_t(Size);
        if (std::memcmp(&FRaw[At], "cprt", 4) == 0 && Size <= 999) Notice = TextAt(FRaw, size_t(Offset) + 8, End);
        else if (std::memcmp(&FRaw[At], "desc", 4) == 0 && Size < 1000)
            Description = TextAt(FRaw, size_t(Offset) + 12, End);
    }
}

void TRDICC::SaveToStream(TStream* Stream, bool RawOnly) const {
    if (!RawOnly) {
        uint8_t B[4];
        StoreLE32(B, uint32_t(FRaw.size()));
        Stream->WriteBuffer(B, 4);
    }
    Stream->WriteBuffer(FRaw.data(), int64_t(FRaw.size()));
}

void TRDICC::FreeTransform() {
    FGrid.reset();
    if (FTransform) {
        DeleteColorTransform(FTransform);
        Applied = true;
    }
    FTransform = nullptr;
}

bool TRDICC::Transform(TRDICC* Dest, int InputLayout, int OutputLayout, int Intent, int Flags, const void* Input,
                       void* Output, int Count) {
    if (InputLayout < 0 || InputLayout > rdicc3Channel || OutputLayout < 0 || OutputLayout > rdicc3Channel)
        return false;
    if (!FTransform || InputLayout != FKeyInput || OutputLayout != FKeyOutput || Intent != FKeyIntent ||
        Flags != FKeyFlags) {
        FreeTransform();
        if (Dest && FProfile && Dest->FProfile) {
            // Perceptual for both; the requested intent only keys the cache, as callers
            // have always been served.
            const HPROFILE Profiles[2] = {FProfile, Dest->FProfile};
            const DWORD Intents[2] = {INTENT_PERCEPTUAL, INTENT_PERCEPTUAL};
            FTransform = CreateMultiProfileTransform(Profiles, 2, Intents, 2, BEST_MODE | USE_RELATIVE_COLORIMETRIC,
                                                     INDEX_DONT_CARE);
        }
        FKeyInput = InputLayout;
        FKeyOutput = OutputLayout;
        FKeyIntent = Intent;
        FKeyFlags = Flags;
        if (FTransform && IsInk(InputLayout) && (OutputLayout == rdiccRGB || OutputLayout == rdiccBGR))
            SampleGrid(OutputLayout);
    }
    if (!FTransform) return false;
    if (Count <= 0) return true;
    if (FGrid) {
        FGrid->Convert(static_cast<const uint8_t*>(Input), BytesPerPixel(InputLayout), InputLayout == rdiccCMYKInv,
                       static_cast<uint8_t*>(Output), OutputLayout == rdiccBGR, Count);
        return true;
    }

    const auto* P = static_cast<const uint8_t*>(Input);
    auto* Q = static_cast<uint8_t*>(Output);
    const int InBytes = BytesPerPixel(InputLayout), OutBytes = BytesPerPixel(OutputLayout);
    COLOR In[RecordsAtOnce], Out[RecordsAtOnce];
    for (int Done = 0; Done < Count;) {
        const int N = std::min(Count - Done, RecordsAtOnce);
        for (int I = 0; I < N; ++I) Widen(InputLayout, P + size_t(Done + I) * InBytes, In[I]);
        // Spaces that do not join fail at the first records: nothing was written.
        if (!TranslateColors(FTransform, In, DWORD(N), TypeOf(InputLayout), Out, TypeOf(OutputLayout))) return false;
        for (int I = 0; I < N; ++I) NarrowTo(OutputLayout, Out[I], Q + size_t(Done + I) * OutBytes);
        Done += N;
    }
    return true;
}

// The grid is sampled through the transform itself, so it gives what the
// transform gives at its nodes; a profile pair that cannot be sampled keeps
// every row on the transform.
void TRDICC::SampleGrid(int OutputLayout) {
    auto grid = std::make_unique<TRDInkGrid>();
    const bool built = grid->Build([&](const uint16_t* Inks, uint16_t* RGB, int Count) {
        COLOR In[RecordsAtOnce], Out[RecordsAtOnce];
        for (int Done = 0; Done < Count;) {
            const int N = std::min(Count - Done, RecordsAtOnce);
            for (int I = 0; I < N; ++I) {
                In[I] = {};
                for (int C = 0; C < 4; ++C) In[I].channels[C] = Inks[4 * (Done + I) + C];
            }
            if (!TranslateColors(FTransform, In, DWORD(N), COLOR_CMYK, Out, TypeOf(OutputLayout))) return false;
            for (int I = 0; I < N; ++I) {
                RGB[3 * (Done + I)] = Out[I].rgb.red;
                RGB[3 * (Done + I) + 1] = Out[I].rgb.green;
                RGB[3 * (Done + I) + 2] = Out[I].rgb.blue;
            }
            Done += N;
        }
        return true;
    });
    if (built) FGrid = std::move(grid);
}

bool TRDICC::ConvertBitmap(TRDBitmap* Bitmap, TRDPixelFormat DestPixelFormat, TRDICC* Dest) {
    if (!Bitmap || Bitmap->IsEmpty()) return false;
    const int input = LayoutOf(Bitmap->GetPixelFormat()), output = LayoutOf(DestPixelFormat);
    if (input < 0 || output < 0) return false;
    TRDBitmap converted;
    if (!converted.Allocate(Bitmap->GetWidth(), Bitmap->GetHeight(), DestPixelFormat)) return false;
    {
        TRDAccessModeScope reading(Bitmap, rdaRead);
        // A row that cannot be converted would leave the rest unwritten: the image stays as it was.
        for (int y = 0; y < Bitmap->GetHeight(); ++y)
            if (!Transform(Dest, input, output, 0, 0, Bitmap->GetScanline(y), converted.GetScanline(y),
                           Bitmap->GetWidth()))
                return false;
    }
    FreeTransform();
    Bitmap->AssignImage(&converted);
    return true;
}

} // namespace tess
