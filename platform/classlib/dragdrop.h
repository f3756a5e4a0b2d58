#pragma once
// Drag and drop between windows of this program: the data object, format
// enumerator, drop source and drop target interfaces with reference counting,
// and the registration and modal drag loop that connect them.
//
// An object implementing an interface starts with one reference held by its
// creator (TComRef takes it over) and frees itself when the last is released.
// RegisterDragDrop holds a reference to the target until RevokeDragDrop or
// until the window is gone. DoDragDrop runs a nested message loop on the
// window thread, with the pointer captured, until the source says drop or
// cancel: mouse and key input during it drives the drag and reaches no window.
// The loop ends when the source answers drop or cancel; it never raises.
//
// Other programs take part over the display's drag-and-drop protocol: a
// registered window also takes their drags (text as CF_TEXT and
// CF_UNICODETEXT, file lists as CF_HDROP), and a drag of ours that leaves our
// windows is offered to the window of another program under the pointer as
// text. Headless, drags stay inside the program.

#include "platform/classlib/olepicture.h" // HRESULT, S_OK
#include "platform/kernel/memory.h"
#include "platform/sys/wintypes.h"
#include "platform/window/outsidedrag.h" // DROPEFFECT_*

#include <atomic>
#include <cstdint>
#include <utility>

namespace tess {

using ULONG = uint32_t;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064u);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = HRESULT(0x80040003u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = HRESULT(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = HRESULT(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = HRESULT(0x80040102u);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_FILE = 2, TYMED_ISTREAM = 4;
constexpr DWORD DATADIR_GET = 1, DATADIR_SET = 2;
constexpr UINT CF_HDROP = 15;

struct FORMATETC {
    UINT cfFormat = 0;
    void* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    int lindex = -1;
    DWORD tymed = TYMED_NULL;
};

struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    HGLOBAL hGlobal = nullptr;
    void* pUnkForRelease = nullptr;
};
// Frees the medium's block and clears it.
void ReleaseStgMedium(STGMEDIUM& Medium);

class IUnknown {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IEnumFORMATETC : public virtual IUnknown {
public:
    virtual HRESULT Next(ULONG Count, FORMATETC* Out, ULONG* Fetched) = 0;
    virtual HRESULT Skip(ULONG Count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** Out) = 0;
};

class IDataObject : public virtual IUnknown {
public:
    virtual HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) = 0;
    virtual HRESULT GetDataHere(const FORMATETC& Format, STGMEDIUM& Medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC& Format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(const FORMATETC& In, FORMATETC& Out) = 0;
    virtual HRESULT SetData(const FORMATETC& Format, STGMEDIUM& Medium, bool Release) = 0;
    virtual HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Out) = 0;
    virtual HRESULT DAdvise(const FORMATETC& Format, DWORD Flags, void* Sink, DWORD* Connection) = 0;
    virtual HRESULT DUnadvise(DWORD Connection) = 0;
    virtual HRESULT EnumDAdvise(void** Out) = 0;
};

class IDropSource : public virtual IUnknown {
public:
    virtual HRESULT QueryContinueDrag(bool EscapePressed, DWORD KeyState) = 0;
    virtual HRESULT GiveFeedback(DWORD Effect) = 0;
};

// Points are in screen coordinates; KeyState holds MK_* flags.
class IDropTarget : public virtual IUnknown {
public:
    virtual HRESULT DragEnter(IDataObject* Data, DWORD KeyState, POINT Pt, DWORD* Effect) = 0;
    virtual HRESULT DragOver(DWORD KeyState, POINT Pt, DWORD* Effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* Data, DWORD KeyState, POINT Pt, DWORD* Effect) = 0;
};

// The reference count of an implementation; starts at one for its creator.
template <class... Interfaces>
class TInterfacedObject : public Interfaces... {
public:
    ULONG AddRef() override { return ++FRefCount; }
    ULONG Release() override {
        ULONG n = --FRefCount;
        if (n == 0) delete this;
        return n;
    }

private:
    std::atomic<ULONG> FRefCount{1};
};

// Holds one reference; Adopt takes over a reference already counted.
template <class T>
class TComRef {
public:
    TComRef() = default;
    static TComRef Adopt(T* P) {
        TComRef r;
        r.FPtr = P;
        return r;
    }
    explicit TComRef(T* P) : FPtr(P) {
        if (FPtr) FPtr->AddRef();
    }
    TComRef(const TComRef& O) : TComRef(O.FPtr) {}
    TComRef(TComRef&& O) noexcept : FPtr(std::exchange(O.FPtr, nullptr)) {}
    TComRef& operator=(TComRef O) noexcept {
        std::swap(FPtr, O.FPtr);
        return *this;
    }
    ~TComRef() {
        if (FPtr) FPtr->Release();
    }
    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target);
HRESULT RevokeDragDrop(HWND Wnd);
// Runs the drag until the source drops or cancels. DRAGDROP_S_DROP with the
// target's effect (limited to OkEffects) when a target took the drop;
// DRAGDROP_S_CANCEL with DROPEFFECT_NONE otherwise.
HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD* Effect);

} // namespace tess
