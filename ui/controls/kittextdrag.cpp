#include "ui/controls/kittextdrag.h"

#include "platform/sys/sysutils.h"
#include "platform/window/clipboard.h"
#include "platform/window/messages.h"

#include <cstring>

namespace tess {

UINT RichTextFormat() {
    static const UINT format = RegisterClipboardFormat("Rich Text Format");
    return format;
}

namespace {

// Rich text is listed but never served or read: nothing enables it.
constexpr bool kRichTextEnabled = false;

FORMATETC Record(UINT Format) {
    FORMATETC f;
    f.cfFormat = Format;
    f.ptd = nullptr;
    f.dwAspect = DVASPECT_CONTENT;
    f.lindex = -1;
    f.tymed = TYMED_HGLOBAL;
    return f;
}

FORMATETC RecordAt(int I) { return Record(I == 0 ? UINT(CF_TEXT) : I == 1 ? UINT(CF_UNICODETEXT) : RichTextFormat()); }
constexpr int kRecords = 3;

// A zero-filled block holding Bytes and room for the terminator.
HGLOBAL BlockOf(const void* Bytes, size_t Size, size_t Terminator) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Size + Terminator);
    if (h == nullptr) return nullptr;
    void* p = GlobalLock(h);
    if (p == nullptr) {
        GlobalFree(h);
        return nullptr;
    }
    if (Size > 0) std::memcpy(p, Bytes, Size);
    GlobalUnlock(h);
    return h;
}

DWORD CtrlEffect(DWORD KeyState) { return KeyState & MK_CONTROL ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }

} // namespace

// ---------------------------------------------------------------- data object

TSourceDataObject::TSourceDataObject(std::string Text, std::string RichText)
    : FText(std::move(Text)), FRichText(std::move(RichText)) {}

HRESULT TSourceDataObject::QueryGetData(const FORMATETC& F) {
    bool format =
        F.cfFormat == CF_TEXT || F.cfFormat == CF_UNICODETEXT || (kRichTextEnabled && F.cfFormat == RichTextFormat());
    return F.dwAspect == DVASPECT_CONTENT && format && F.tymed == TYMED_HGLOBAL ? S_OK : DV_E_FORMATETC;
}

HRESULT TSourceDataObject::GetData(const FORMATETC& F, STGMEDIUM& Medium) {
    Medium = STGMEDIUM{};
    if (QueryGetData(F) != S_OK) return DV_E_FORMATETC;
    HGLOBAL h = nullptr;
    if (F.cfFormat == CF_UNICODETEXT) {
        std::u16string w = UTF8ToUTF16(FText);
        h = BlockOf(w.data(), w.size() * 2, 2);
    } else {
        const std::string& s = F.cfFormat == CF_TEXT ? FText : FRichText;
        h = BlockOf(s.data(), s.size(), 1);
    }
    if (h == nullptr) return DV_E_FORMATETC;
    Medium.tymed = TYMED_HGLOBAL;
    Medium.hGlobal = h;
    return S_OK;
}

HRESULT TSourceDataObject::GetDataHere(const FORMATETC&, STGMEDIUM&) { return DV_E_FORMATETC; }
HRESULT TSourceDataObject::SetData(const FORMATETC&, STGMEDIUM&, bool) { return DV_E_FORMATETC; }

HRESULT TSourceDataObject::GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& Out) {
    Out.ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT TSourceDataObject::EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Out) {
    if (Out == nullptr) return E_POINTER;
    *Out = Direction == DATADIR_GET ? new TSourceEnumFormatEtc() : nullptr;
    return *Out != nullptr ? S_OK : E_NOTIMPL;
}

HRESULT TSourceDataObject::DAdvise(const FORMATETC&, DWORD, void*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT TSourceDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT TSourceDataObject::EnumDAdvise(void** Out) {
    if (Out != nullptr) *Out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

// ---------------------------------------------------------------- enumerator

HRESULT TSourceEnumFormatEtc::Next(ULONG Count, FORMATETC* Out, ULONG* Fetched) {
    ULONG n = 0;
    while (n < Count && FPosition < kRecords && Out != nullptr) Out[n++] = RecordAt(FPosition++);
    if (Fetched != nullptr) *Fetched = n;
    return n == Count ? S_OK : S_FALSE;
}

HRESULT TSourceEnumFormatEtc::Skip(ULONG Count) {
    if (ULONG(kRecords - FPosition) < Count) {
        FPosition = kRecords;
        return S_FALSE;
    }
    FPosition += int(Count);
    return S_OK;
}

HRESULT TSourceEnumFormatEtc::Reset() {
    FPosition = 0;
    return S_OK;
}

HRESULT TSourceEnumFormatEtc::Clone(IEnumFORMATETC** Out) {
    if (Out == nullptr) return E_POINTER;
    *Out = new TSourceEnumFormatEtc(FPosition);
    return S_OK;
}

// ---------------------------------------------------------------- drop source

HRESULT TAEDropSource::QueryContinueDrag(bool EscapePressed, DWORD KeyState) {
    if (EscapePressed) return DRAGDROP_S_CANCEL;
    return KeyState & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
}

HRESULT TAEDropSource::GiveFeedback(DWORD Effect) {
    NoDrop = Effect == DROPEFFECT_NONE;
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---------------------------------------------------------------- drop target

HRESULT TAEDropTarget::DragEnter(IDataObject* Data, DWORD KeyState, POINT, DWORD* Effect) {
    TEnumFormats formats(Data);
    FAcceptable = formats.HasFormat(CF_TEXT) || formats.HasFormat(CF_HDROP) ||
                  (kRichTextEnabled && formats.HasFormat(RichTextFormat()));
    if (Effect != nullptr) *Effect = FAcceptable ? CtrlEffect(KeyState) : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT TAEDropTarget::DragOver(DWORD KeyState, POINT Pt, DWORD* Effect) {
    DWORD e = FAcceptable ? CtrlEffect(KeyState) : DROPEFFECT_NONE;
    bool allow = true;
    DragMouseMove(Pt, allow);
    if (!allow) e = DROPEFFECT_NONE;
    if (Effect != nullptr) *Effect = e;
    return S_OK;
}

HRESULT TAEDropTarget::DragLeave() { return S_OK; }

HRESULT TAEDropTarget::Drop(IDataObject* Data, DWORD KeyState, POINT Pt, DWORD* Effect) {
    if (!FAcceptable || Data == nullptr) {
        if (Effect != nullptr) *Effect = DROPEFFECT_NONE;
        return S_OK;
    }
    DropKeyState = KeyState;
    TEnumFormats formats(Data);
    if (kRichTextEnabled && formats.HasFormat(RichTextFormat())) DropRTF(Pt, formats.Text(RichTextFormat()));
    else if (formats.HasFormat(CF_TEXT)) DropText(Pt, formats.Text(CF_TEXT));
    if (formats.HasFormat(CF_HDROP)) {
        std::vector<std::string> files = formats.Files();
        if (!files.empty()) DropFiles(Pt, files);
    }
    if (Effect != nullptr) *Effect = CtrlEffect(KeyState);
    return S_OK;
}

void TAEDropTarget::DropText(POINT, const std::string&) {}
void TAEDropTarget::DropRTF(POINT, const std::string&) {}
void TAEDropTarget::DropFiles(POINT, const std::vector<std::string>&) {}
void TAEDropTarget::DragMouseMove(POINT, bool& Allow) { Allow = true; }

// ---------------------------------------------------------------- foreign formats

TEnumFormats::TEnumFormats(IDataObject* Data) : FData(Data) {
    IEnumFORMATETC* e = nullptr;
    if (Data == nullptr || Data->EnumFormatEtc(DATADIR_GET, &e) != S_OK || e == nullptr) {
        Error = "Cannot get the format enumerator";
        return;
    }
    FEnum = TComRef<IEnumFORMATETC>::Adopt(e);
}

bool TEnumFormats::HasFormat(UINT Format) {
    if (!FEnum) return false;
    FEnum->Reset();
    FORMATETC f;
    ULONG got = 0;
    while (FEnum->Next(1, &f, &got) == S_OK && got == 1)
        if (f.cfFormat == Format) return true;
    return false;
}

namespace {

// The bytes of a format's memory block; empty when it is not offered.
std::string BlockBytes(IDataObject* Data, UINT Format) {
    FORMATETC f = Record(Format);
    STGMEDIUM m;
    if (Data->GetData(f, m) != S_OK) return {};
    std::string bytes;
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal != nullptr) {
        if (const auto* p = static_cast<const char*>(GlobalLock(m.hGlobal))) {
            bytes.assign(p, GlobalSize(m.hGlobal));
            GlobalUnlock(m.hGlobal);
        }
    }
    ReleaseStgMedium(m);
    return bytes;
}

} // namespace

std::string TEnumFormats::Text(UINT Format) {
    if (!FData || !HasFormat(Format)) return {};
    std::string bytes = BlockBytes(FData.Get(), Format);
    return bytes.substr(0, bytes.find('\0'));
}

std::vector<std::string> TEnumFormats::Files() {
    // DROPFILES: offset to the names (4 bytes), point, non-client flag, wide flag.
    constexpr size_t kHeader = 20;
    std::vector<std::string> names;
    if (!FData || !HasFormat(CF_HDROP)) return names;
    std::string b = BlockBytes(FData.Get(), CF_HDROP);
    if (b.size() < kHeader) return names;
    uint32_t offset = 0, wide = 0;
    std::memcpy(&offset, b.data(), 4);
    std::memcpy(&wide, b.data() + 16, 4);
    size_t unit = wide ? 2 : 1;
    for (size_t at = offset; at + unit <= b.size();) {
        std::string name;
        for (; at + unit <= b.size(); at += unit) {
            uint16_t c = uint8_t(b[at]) | (unit == 2 ? uint16_t(uint8_t(b[at + 1]) << 8) : 0);
            if (c == 0) break;
            // Each UTF-16 unit stands alone: a name outside the basic plane keeps its halves.
            if (c < 0x80) name.push_back(char(c));
            else name += UTF8Encode(std::wstring(1, wchar_t(c)));
        }
        at += unit;
        if (name.empty()) break;
        names.push_back(name);
    }
    return names;
}

// ---------------------------------------------------------------- the drag

HRESULT StartTextDrag(const std::string& Text, const std::string& RichText, DWORD OkEffects, DWORD* Effect) {
    auto source = TComRef<TAEDropSource>::Adopt(new TAEDropSource());
    auto data = TComRef<TSourceDataObject>::Adopt(new TSourceDataObject(Text, RichText));
    HRESULT hr = DoDragDrop(data.Get(), source.Get(), OkEffects, Effect);
    return source->NoDrop ? DRAGDROP_S_CANCEL : hr;
}

} // namespace tess
