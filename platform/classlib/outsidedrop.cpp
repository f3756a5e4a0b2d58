// The bridge between drag and drop with other programs and the drag
// interfaces: another program's drag reaches the registered targets as a data
// object, and our data object answers another program in its type names.

#include "platform/classlib/dragdropinternal.h"
#include "platform/sys/sysutils.h"
#include "platform/window/clipboard.h"

#include <algorithm>
#include <cstring>

namespace tess::dragdrop {

namespace {

// Type names that carry text, best first.
constexpr const char* kTextTypes[] = {kMimeTextUtf8, kMimeUtf8String, kMimeText};

FORMATETC Record(UINT Format) {
    FORMATETC f;
    f.cfFormat = Format;
    f.tymed = TYMED_HGLOBAL;
    return f;
}

HGLOBAL BlockOf(const void* Bytes, size_t Size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max<size_t>(Size, 1));
    if (h == nullptr) return nullptr;
    if (void* p = GlobalLock(h)) {
        if (Size > 0) std::memcpy(p, Bytes, Size);
        GlobalUnlock(h);
        return h;
    }
    GlobalFree(h);
    return nullptr;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// The local file names of a text/uri-list; other schemes and comments are skipped.
std::vector<std::string> FilesOfUriList(const std::string& List) {
    std::vector<std::string> files;
    size_t at = 0;
    while (at < List.size()) {
        size_t end = List.find('\n', at);
        if (end == std::string::npos) end = List.size();
        std::string line = List.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#' || line.compare(0, 7, "file://") != 0) continue;
        std::string rest = line.substr(7);
        size_t slash = rest.find('/');
        if (slash == std::string::npos) continue;
        std::string host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") continue; // a file on another machine
        std::string path;
        for (size_t i = slash; i < rest.size(); ++i) {
            int hi = 0, lo = 0;
            if (rest[i] == '%' && i + 2 < rest.size() && (hi = HexValue(rest[i + 1])) >= 0 &&
                (lo = HexValue(rest[i + 2])) >= 0) {
                path.push_back(char(hi * 16 + lo));
                i += 2;
            } else {
                path.push_back(rest[i]);
            }
        }
        if (path.find('\0') == std::string::npos) files.push_back(path);
    }
    return files;
}

// A CF_HDROP block: the header, then the names as zero-ended UTF-16, then an empty one.
std::string DropFilesBlock(const std::vector<std::string>& Files) {
    constexpr uint32_t kHeader = 20;
    std::string b(kHeader, '\0');
    uint32_t wide = 1;
    std::memcpy(b.data(), &kHeader, 4);
    std::memcpy(b.data() + 16, &wide, 4);
    auto put = [&](char16_t c) {
        b.push_back(char(c & 0xFF));
        b.push_back(char(c >> 8));
    };
    for (const std::string& f : Files) {
        for (char16_t c : UTF8ToUTF16(f)) put(c);
        put(0);
    }
    put(0);
    return b;
}

namespace {

class TFormatListEnum : public TInterfacedObject<IEnumFORMATETC> {
public:
    TFormatListEnum(std::vector<FORMATETC> List, size_t Position) : FList(std::move(List)), FPosition(Position) {}
    HRESULT Next(ULONG Count, FORMATETC* Out, ULONG* Fetched) override {
        ULONG n = 0;
        while (n < Count && FPosition < FList.size() && Out != nullptr) Out[n++] = FList[FPosition++];
        if (Fetched != nullptr) *Fetched = n;
        return n == Count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG Count) override {
        size_t left = FList.size() - FPosition;
        FPosition += std::min<size_t>(left, Count);
        return Count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        FPosition = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumFORMATETC** Out) override {
        if (Out == nullptr) return E_POINTER;
        *Out = new TFormatListEnum(FList, FPosition);
        return S_OK;
    }

private:
    std::vector<FORMATETC> FList;
    size_t FPosition;
};

// Another program's drag data as a data object, valid until Detach.
class TOutsideDataObject : public TInterfacedObject<IDataObject> {
public:
    explicit TOutsideDataObject(IOutsideDragData* Data) : FData(Data) {
        const auto& types = Data->Types();
        auto has = [&](const char* t) { return std::find(types.begin(), types.end(), t) != types.end(); };
        for (const char* t : kTextTypes)
            if (has(t)) {
                FTextType = t;
                break;
            }
        if (!FTextType.empty()) FFormats.insert(FFormats.end(), {Record(CF_TEXT), Record(CF_UNICODETEXT)});
        if (has(kMimeUriList)) FFormats.push_back(Record(CF_HDROP));
    }
    void Detach() { FData = nullptr; }

    HRESULT QueryGetData(const FORMATETC& F) override {
        bool listed =
            std::any_of(FFormats.begin(), FFormats.end(), [&](const FORMATETC& r) { return r.cfFormat == F.cfFormat; });
        return listed && F.dwAspect == DVASPECT_CONTENT && (F.tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetData(const FORMATETC& F, STGMEDIUM& Medium) override {
        Medium = STGMEDIUM{};
        if (QueryGetData(F) != S_OK || FData == nullptr) return DV_E_FORMATETC;
        std::string block;
        if (F.cfFormat == CF_HDROP) {
            std::string list;
            if (!FData->Fetch(kMimeUriList, list)) return DV_E_FORMATETC;
            block = DropFilesBlock(FilesOfUriList(list));
        } else {
            std::string text;
            if (!FData->Fetch(FTextType, text)) return DV_E_FORMATETC;
            text = text.substr(0, text.find('\0'));
            if (F.cfFormat == CF_UNICODETEXT) {
                std::u16string w = UTF8ToUTF16(text);
                w.push_back(0);
                block.assign(reinterpret_cast<const char*>(w.data()), w.size() * 2);
            } else {
                block = text + '\0';
            }
        }
        HGLOBAL h = BlockOf(block.data(), block.size());
        if (h == nullptr) return DV_E_FORMATETC;
        Medium.tymed = TYMED_HGLOBAL;
        Medium.hGlobal = h;
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC&, STGMEDIUM&) override { return DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(const FORMATETC&, FORMATETC& Out) override {
        Out.ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetData(const FORMATETC&, STGMEDIUM&, bool) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Out) override {
        if (Out == nullptr) return E_POINTER;
        *Out = Direction == DATADIR_GET ? new TFormatListEnum(FFormats, 0) : nullptr;
        return *Out != nullptr ? S_OK : E_NOTIMPL;
    }
    HRESULT DAdvise(const FORMATETC&, DWORD, void*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(void** Out) override {
        if (Out != nullptr) *Out = nullptr;
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    IOutsideDragData* FData; // the back end's, for the drag in progress
    std::string FTextType;
    std::vector<FORMATETC> FFormats;
};

// One effect out of what the target answered, within what the source allows.
DWORD OneEffect(DWORD E, DWORD Allowed) {
    E &= Allowed;
    for (DWORD one : {DROPEFFECT_MOVE, DROPEFFECT_COPY, DROPEFFECT_LINK})
        if (E & one) return one;
    return DROPEFFECT_NONE;
}

// Hands another program's drag to the registered target under the pointer.
class TOutsideSink final : public IOutsideDropSink {
public:
    DWORD Over(IOutsideDragData& Data, POINT Pt, DWORD Keys, DWORD Allowed) override {
        if (FSeen != &Data || !FData) {
            Leave();
            FSeen = &Data;
            FData = TComRef<TOutsideDataObject>::Adopt(new TOutsideDataObject(&Data));
        }
        HWND wnd = nullptr;
        IDropTarget* t = TargetAt(Pt, &wnd);
        DWORD e = Allowed;
        if (wnd != FWnd) {
            if (FTarget) FTarget->DragLeave();
            FTarget = t != nullptr ? TComRef<IDropTarget>(t) : TComRef<IDropTarget>();
            FWnd = wnd;
            if (!FTarget) return DROPEFFECT_NONE;
            FTarget->DragEnter(FData.Get(), Keys, Pt, &e);
        } else if (FTarget) {
            FTarget->DragOver(Keys, Pt, &e);
        } else {
            return DROPEFFECT_NONE;
        }
        return OneEffect(e, Allowed);
    }

    void Leave() override {
        TComRef<IDropTarget> t = std::move(FTarget);
        if (t) t->DragLeave();
        End();
    }

    DWORD Drop(IOutsideDragData& Data, POINT Pt, DWORD Keys, DWORD Allowed) override {
        if (FSeen != &Data || !FTarget || !FData) {
            Leave();
            return DROPEFFECT_NONE;
        }
        TComRef<IDropTarget> t = std::move(FTarget);
        TComRef<TOutsideDataObject> data = FData;
        DWORD e = Allowed;
        t->Drop(data.Get(), Keys, Pt, &e);
        End();
        return OneEffect(e, Allowed);
    }

private:
    void End() {
        // A target that kept the data object finds it empty from now on.
        if (FData) FData->Detach();
        FData = {};
        FTarget = {};
        FWnd = nullptr;
        FSeen = nullptr;
    }

    IOutsideDragData* FSeen = nullptr;
    TComRef<TOutsideDataObject> FData;
    TComRef<IDropTarget> FTarget;
    HWND FWnd = nullptr;
};

} // namespace

void InstallOutsideSink() {
    static TOutsideSink* sink = new TOutsideSink; // lives to the end of the process
    SetOutsideDropSink(sink);
}

std::vector<std::string> OutsideTypesOf(IDataObject* Data) {
    std::vector<std::string> types;
    if (Data == nullptr) return types;
    if (Data->QueryGetData(Record(CF_TEXT)) == S_OK || Data->QueryGetData(Record(CF_UNICODETEXT)) == S_OK)
        types.assign(std::begin(kTextTypes), std::end(kTextTypes));
    return types;
}

bool OutsideBytesOf(IDataObject* Data, const std::string& Type, std::string& Out) {
    Out.clear();
    if (Data == nullptr || std::find(std::begin(kTextTypes), std::end(kTextTypes), Type) == std::end(kTextTypes))
        return false;
    STGMEDIUM m;
    bool wide = Data->GetData(Record(CF_TEXT), m) != S_OK;
    if (wide && Data->GetData(Record(CF_UNICODETEXT), m) != S_OK) return false;
    std::string bytes;
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal != nullptr) {
        if (const auto* p = static_cast<const char*>(GlobalLock(m.hGlobal))) {
            bytes.assign(p, GlobalSize(m.hGlobal));
            GlobalUnlock(m.hGlobal);
        }
    }
    ReleaseStgMedium(m);
    if (wide) {
        std::wstring w;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            auto c = char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
            if (c == 0) break;
            w.push_back(wchar_t(c));
        }
        bytes = UTF8Encode(w);
    }
    bytes = bytes.substr(0, bytes.find('\0'));
    // Other programs end lines with a line feed alone.
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) Out.push_back(bytes[i]);
    return true;
}

} // namespace tess::dragdrop
