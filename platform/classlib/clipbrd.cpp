// The clipboard object over the clipboard functions of the window system.

#include "platform/classlib/clipbrd.h"

#include "platform/classlib/graphics.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"
#include "platform/window/clipboard.h"

#include <cstring>
#include <memory>

namespace tess {

namespace {

TClipboard* GClipboard = nullptr;

// A block holding a copy of the bytes, or null.
HGLOBAL BlockOf(const void* Data, size_t Size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Size);
    if (h == nullptr) return nullptr;
    if (Size > 0) {
        void* p = GlobalLock(h);
        std::memcpy(p, Data, Size);
        GlobalUnlock(h);
    }
    return h;
}

constexpr size_t FileHeaderSize = 14;

} // namespace

TClipboard::~TClipboard() {
    if (FOpenCount > 0) CloseClipboard();
}

void TClipboard::Open() {
    if (FOpenCount == 0) {
        if (!OpenClipboard(nullptr)) throw EClipboardException("Cannot open clipboard");
        FEmptied = false;
    }
    ++FOpenCount;
}

void TClipboard::Close() {
    if (FOpenCount == 0) return;
    if (--FOpenCount == 0) CloseClipboard();
}

void TClipboard::Adding() {
    if (!FEmptied) {
        EmptyClipboard();
        FEmptied = true;
    }
}

void TClipboard::Clear() {
    Open();
    EmptyClipboard();
    FEmptied = true;
    Close();
}

bool TClipboard::HasFormat(UINT Format) { return IsClipboardFormatAvailable(Format); }

int TClipboard::GetFormatCount() { return CountClipboardFormats(); }

UINT TClipboard::GetFormats(int Index) {
    Open();
    UINT f = 0;
    for (int i = 0; i <= Index; ++i) {
        f = EnumClipboardFormats(f);
        if (f == 0) break;
    }
    Close();
    return f;
}

void TClipboard::SetAsHandle(UINT Format, HGLOBAL Value) {
    Open();
    TScopeGuard close([this] { Close(); });
    Adding();
    if (SetClipboardData(Format, Value) == nullptr) throw EClipboardException("Cannot set clipboard data");
}

HGLOBAL TClipboard::GetAsHandle(UINT Format) {
    Open();
    HGLOBAL h = GetClipboardData(Format);
    Close();
    return h;
}

void TClipboard::SetBuffer(UINT Format, const void* Buffer, size_t Size) {
    HGLOBAL h = BlockOf(Buffer, Size);
    if (h == nullptr) throw EOutOfMemory("Out of memory");
    // The clipboard owns the block once it took it.
    TScopeGuard free([h] { GlobalFree(h); });
    SetAsHandle(Format, h);
    free.Dismiss();
}

std::string TClipboard::GetBuffer(UINT Format) {
    Open();
    std::string r;
    if (HGLOBAL h = GetClipboardData(Format)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        r.assign(p, GlobalSize(h));
        GlobalUnlock(h);
    }
    Close();
    return r;
}

std::string TClipboard::GetAsText() {
    std::string r = GetBuffer(CF_TEXT);
    return r.substr(0, strnlen(r.data(), r.size()));
}

void TClipboard::SetAsText(const std::string& Value) { SetBuffer(CF_TEXT, Value.c_str(), Value.size() + 1); }

void TClipboard::Assign(TPersistent* Source) {
    TBitmap* bitmap = dynamic_cast<TBitmap*>(Source);
    std::unique_ptr<TBitmap> drawn;
    if (auto* pic = dynamic_cast<TPicture*>(Source)) {
        bitmap = dynamic_cast<TBitmap*>(pic->GetGraphic());
        if (bitmap == nullptr && pic->GetGraphic() != nullptr) {
            drawn = std::make_unique<TBitmap>();
            drawn->Assign(pic->GetGraphic());
            bitmap = drawn.get();
        }
        if (pic->GetGraphic() == nullptr) {
            Clear();
            return;
        }
    }
    if (bitmap == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // A packed DIB is a BMP file without its file header.
    TMemoryStream s;
    bitmap->SaveToStream(&s);
    if (s.GetSize() <= int64_t(FileHeaderSize))
        throw EClipboardException("Cannot put an empty bitmap on the clipboard");
    SetBuffer(CF_DIB, static_cast<const char*>(s.GetMemory()) + FileHeaderSize, size_t(s.GetSize()) - FileHeaderSize);
}

void TClipboard::AssignTo(TPersistent* Dest) {
    TBitmap* bitmap = dynamic_cast<TBitmap*>(Dest);
    auto* pic = dynamic_cast<TPicture*>(Dest);
    if (pic != nullptr) bitmap = nullptr;
    if (bitmap == nullptr && pic == nullptr) {
        TPersistent::AssignTo(Dest);
        return;
    }
    std::string dib = GetBuffer(CF_DIB);
    if (dib.size() < 40) throw EInvalidGraphic("The clipboard holds no bitmap");
    // Rebuild the file header so the BMP reader takes it; the bits follow the
    // header and the colour table, which the reader finds from the header itself.
    uint32_t headerSize = 0;
    std::memcpy(&headerSize, dib.data(), 4);
    uint16_t bitCount = 0;
    std::memcpy(&bitCount, dib.data() + 14, 2);
    uint32_t used = 0, compression = 0;
    std::memcpy(&compression, dib.data() + 16, 4);
    std::memcpy(&used, dib.data() + 32, 4);
    uint64_t colours = used != 0 ? used : (bitCount <= 8 ? (1u << bitCount) : 0);
    uint64_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
    uint64_t offset = FileHeaderSize + uint64_t(headerSize) + masks + colours * 4;
    std::string file(FileHeaderSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    uint32_t total = uint32_t(FileHeaderSize + dib.size());
    uint32_t off = uint32_t(offset);
    std::memcpy(&file[2], &total, 4);
    std::memcpy(&file[10], &off, 4);
    file += dib;
    TMemoryStream s;
    s.Write(file.data(), int64_t(file.size()));
    s.Seek(0, TSeekOrigin::soBeginning);
    if (pic != nullptr) {
        TBitmap b;
        b.LoadFromStream(&s);
        pic->SetGraphic(&b);
    } else {
        bitmap->LoadFromStream(&s);
    }
}

TClipboard* Clipboard() {
    if (GClipboard == nullptr) GClipboard = new TClipboard;
    return GClipboard;
}

TClipboard* SetClipboard(TClipboard* NewClipboard) {
    TClipboard* old = GClipboard;
    GClipboard = NewClipboard;
    return old;
}

} // namespace tess
