#include "imaging/vector/textcontrol.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/startcode.h"
#include "platform/window/clipboard.h"
#include "platform/window/messages.h"

#include <algorithm>
#include <cstring>

namespace tess {

UINT RDMemoClipboardFormat() {
    static const UINT format = RegisterClipboardFormat(kMemoClipboardName);
    return format;
}

RD_START_CODE void RDTextControlInitialize() { RDMemoClipboardFormat(); }

// A registered clipboard format lasts as long as the process.
void RDTextControlFinalize() {}

TRDTextControl::TRDTextControl(TComponent* AOwner)
    : TCustomControl(AOwner), Font(std::make_unique<TFont>()), TextBrush(std::make_unique<TBrush>()),
      FramePen(std::make_unique<TPen>()), FrameBrush(std::make_unique<TBrush>()), Dialogs(NewRDMemoDialogs()),
      FOffscreen(std::make_unique<TBitmap>()) {
    SetCursor(crIBeam);
    // Paint covers every pixel: nothing is erased or drawn under it first.
    ControlStyle |= csOpaque;
    FOffscreen->SetPixelFormat(pf24bit);
}

void TRDTextControl::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

TRDTextControl::~TRDTextControl() = default;

void TRDTextControl::SetFixedFormat(bool Value) {
    FFixedFormat = Value;
    Update();
}

void TRDTextControl::PrepareText() {
    SelStart = SelEnd = 0;
    Caret = 0;
    // The held text ends at its first 0 byte, as the stored buffer does.
    if (size_t z = Text.find('\0'); z != std::string::npos) Text.resize(z);
    if (CharFormats.empty()) CharFormats.assign(Text.size(), 0);
    CharFormats.resize(Text.size(), 0);
    TRDMemoFormat first = RDMakeMemoFormat(Font.get(), TextBrush.get(), Alignment);
    if (Formats.empty() && !Text.empty()) {
        Formats.push_back(first);
        Formats.back().Count = GetLength();
    }
    Caches.assign(Text.size() + 1, TRDMemoCharCache{});
    CurrentFormat = first;
    PrepareBackground();
}

void TRDTextControl::CompactFormats() {
    for (int r = static_cast<int>(Formats.size()) - 1; r >= 0; --r) {
        if (Formats[r].Count != 0) continue;
        Formats.erase(Formats.begin() + r);
        for (int32_t& f : CharFormats)
            if (f > r) --f;
    }
}

void TRDTextControl::Update() {
    EmptyCachesFrom(0);
    Invalidate();
}

void TRDTextControl::Resize() {
    TCustomControl::Resize();
    Update();
}

void TRDTextControl::ResizeCaches() { Caches.resize(Text.size() + 1); }

void TRDTextControl::EmptyCachesFrom(int I) {
    ResizeCaches();
    for (size_t i = std::max(0, I); i < Caches.size(); ++i) {
        Caches[i].Width = 0;
        Caches[i].Height = 0;
    }
}

const TRDMemoFormat& TRDTextControl::FormatOf(int I) const {
    if (I < 0 || I >= static_cast<int>(CharFormats.size())) return CurrentFormat;
    int32_t f = CharFormats[I];
    if (f < 0 || f >= static_cast<int32_t>(Formats.size())) return CurrentFormat;
    return Formats[f];
}

int32_t TRDTextControl::CountFormat(const TRDMemoFormat& R) {
    auto it =
        std::find_if(Formats.begin(), Formats.end(), [&](const TRDMemoFormat& F) { return RDMemoFormatsEqual(F, R); });
    if (it == Formats.end()) {
        Formats.push_back(R);
        Formats.back().Count = 0;
        it = Formats.end() - 1;
    }
    ++it->Count;
    return static_cast<int32_t>(it - Formats.begin());
}

void TRDTextControl::AssignFormat(int I, const TRDMemoFormat& R) { CharFormats[I] = CountFormat(R); }

void TRDTextControl::FormatAt(int I) {
    if (Text.empty()) return;
    CurrentFormat = FormatOf(std::max(0, std::min(I, GetLength() - 1)));
}

void TRDTextControl::InsertChar(char C) {
    Caret = std::clamp(Caret, 0, GetLength());
    CharFormats.resize(Text.size(), 0);
    Text.insert(Text.begin() + Caret, C);
    CharFormats.insert(CharFormats.begin() + Caret, 0);
    Caches.insert(Caches.begin() + std::min<size_t>(Caret, Caches.size()), TRDMemoCharCache{});
    AssignFormat(Caret, CurrentFormat);
    EmptyCachesFrom(Caret);
    ++Caret;
}

int TRDTextControl::DeleteChar(int I) {
    if (I < 0 || I >= GetLength()) return I;
    CharFormats.resize(Text.size(), 0);
    int32_t f = CharFormats[I];
    if (f >= 0 && f < static_cast<int32_t>(Formats.size()) && Formats[f].Count > 0) --Formats[f].Count;
    Text.erase(Text.begin() + I);
    CharFormats.erase(CharFormats.begin() + I);
    if (I < static_cast<int>(Caches.size())) Caches.erase(Caches.begin() + I);
    EmptyCachesFrom(I);
    return I;
}

void TRDTextControl::InsertChars(const std::string& Chars, const std::vector<TRDMemoFormat>* Records) {
    if (Chars.empty()) return;
    if (Records) CurrentFormat = (*Records)[0];
    // The first character brings the lists to the text's length; the rest go
    // in at once, where one at a time would move the text after them each time.
    InsertChar(Chars[0]);
    const size_t n = Chars.size() - 1;
    if (n == 0) return;
    std::vector<int32_t> formats(n);
    for (size_t i = 0; i < n; ++i) {
        if (Records) CurrentFormat = (*Records)[i + 1];
        formats[i] = CountFormat(CurrentFormat);
    }
    Text.insert(size_t(Caret), Chars, 1, n);
    CharFormats.insert(CharFormats.begin() + Caret, formats.begin(), formats.end());
    Caches.insert(Caches.begin() + Caret, n, TRDMemoCharCache{});
    EmptyCachesFrom(Caret);
    Caret += static_cast<int>(n);
}

void TRDTextControl::DeleteSelection() {
    if (SelEnd <= SelStart) return;
    const int last = std::min(SelEnd, GetLength()) - 1, first = std::max(SelStart, 0);
    // The last character brings the lists to the text's length; the rest go
    // at once, where one at a time would move the text after them each time.
    if (last >= first) {
        DeleteChar(last);
        for (int i = first; i < last; ++i) {
            const int32_t f = CharFormats[size_t(i)];
            if (f >= 0 && f < static_cast<int32_t>(Formats.size()) && Formats[f].Count > 0) --Formats[f].Count;
        }
        Text.erase(size_t(first), size_t(last - first));
        CharFormats.erase(CharFormats.begin() + first, CharFormats.begin() + last);
        Caches.erase(Caches.begin() + first, Caches.begin() + last);
        EmptyCachesFrom(first);
    }
    Caret = std::min(SelStart, GetLength());
    SelStart = SelEnd = 0;
}

void TRDTextControl::PrepareBackground() {
    int w = GetClientWidth(), h = GetClientHeight();
    if (FOffscreen->GetWidth() != w || FOffscreen->GetHeight() != h) FOffscreen->SetSize(w, h);
    if (w <= 0 || h <= 0) return;
    if (FrameBrush->GetStyle() != bsSolid && Background && Background->GetPixelFormat() == rd24RGB) {
        // The part of the picture under the editor, where both overlap.
        TRDAccessModeScope reading(Background, rdaRead);
        const int l = GetLeft(), t = GetTop();
        const int x0 = std::max(0, -l), x1 = std::min(w, Background->GetWidth() - l);
        for (int y = std::max(0, -t); y < std::min(h, Background->GetHeight() - t) && x0 < x1; ++y) {
            const uint8_t* from = Background->GetScanline(t + y);
            if (!from) break;
            std::memcpy(static_cast<uint8_t*>(FOffscreen->GetScanLine(y)) + 3 * x0, from + 3 * (l + x0),
                        3 * size_t(x1 - x0));
        }
    }
    if (FrameBrush->GetStyle() != bsClear) {
        TCanvas* c = FOffscreen->GetCanvas();
        c->SetBrush(FrameBrush.get());
        c->FillRect(TRect{0, 0, w, h});
    }
}

// The private clipboard block ---------------------------------------------------

std::string RDMemoClipboardBlock(const std::string& Chars, const std::vector<TRDMemoFormat>& Records) {
    std::string block = Chars;
    block.push_back('\0');
    for (const TRDMemoFormat& r : Records) block.append(reinterpret_cast<const char*>(&r), kMemoFormatSize);
    return block;
}

bool RDParseMemoClipboardBlock(const uint8_t* Data, size_t Size, std::string& Chars,
                               std::vector<TRDMemoFormat>& Records) {
    Chars.clear();
    Records.clear();
    const void* zero = Data ? std::memchr(Data, 0, Size) : nullptr;
    if (!zero) return false;
    size_t n = static_cast<const uint8_t*>(zero) - Data;
    // Another program may place this format: the records must all be there.
    if ((Size - n - 1) / kMemoFormatSize < n) return false;
    Chars.assign(reinterpret_cast<const char*>(Data), n);
    Records.resize(n);
    for (size_t i = 0; i < n; ++i) std::memcpy(&Records[i], Data + n + 1 + i * kMemoFormatSize, kMemoFormatSize);
    return true;
}

} // namespace tess
