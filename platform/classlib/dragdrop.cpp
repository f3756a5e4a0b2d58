#include "platform/classlib/dragdrop.h"

#include "platform/classlib/dragdropinternal.h"

#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <map>

namespace tess {

namespace dragdrop {

// Registered targets by window; each holds a reference.
std::map<HWND, TComRef<IDropTarget>>& Targets() {
    static std::map<HWND, TComRef<IDropTarget>> targets;
    return targets;
}

IDropTarget* TargetAt(POINT Pt, HWND* Found) {
    auto& targets = Targets();
    *Found = nullptr;
    for (HWND h = WindowFromPoint(Pt); h != nullptr; h = GetParent(h)) {
        auto it = targets.find(h);
        if (it == targets.end()) continue;
        if (!IsWindow(h)) {
            targets.erase(it);
            return nullptr;
        }
        *Found = h;
        return it->second.Get();
    }
    return nullptr;
}

} // namespace dragdrop

namespace {

using dragdrop::TargetAt;

// Serves our data object to another program during the drag.
class TOutsideProvider final : public IOutsideDragProvider {
public:
    explicit TOutsideProvider(IDataObject* Data) : FData(Data) {}
    bool Provide(const std::string& Type, std::string& Out) override {
        return dragdrop::OutsideBytesOf(FData, Type, Out);
    }

private:
    IDataObject* FData; // the drag's, alive as long as the drag
};

// The drag in progress: the target under the pointer and what it answered.
class TDragLoop {
public:
    TDragLoop(IDataObject* Data, IDropSource* Source, DWORD OkEffects)
        : FData(Data), FSource(Source), FOk(OkEffects), FProvider(Data) {}
    ~TDragLoop() {
        if (FOutside) OutsideDragEnd();
    }

    HRESULT Run(DWORD* Effect);

private:
    void Move(POINT Pt);
    void Leave();
    HRESULT Drop(DWORD* Effect);
    bool Input(const MSG& Msg);
    DWORD Allowed(DWORD E) const { return E & FOk; }
    // What the keys ask for: copy with Ctrl, else move, as far as allowed.
    DWORD Wanted() const {
        DWORD w = Allowed(FKeys & MK_CONTROL ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
        return w != DROPEFFECT_NONE ? w : FOk;
    }
    IDataObject* FData;
    IDropSource* FSource;
    DWORD FOk;
    DWORD FKeys = MK_LBUTTON;
    bool FEscape = false;
    POINT FPt{};
    TComRef<IDropTarget> FTarget;
    HWND FTargetWnd = nullptr;
    DWORD FEffect = DROPEFFECT_NONE;
    TOutsideProvider FProvider;
    bool FOutside = false; // other programs can take the drag
    bool FForeign = false; // the pointer is over another program's window that takes drags
};

void TDragLoop::Leave() {
    if (FTarget) FTarget->DragLeave();
    FTarget = {};
    FTargetWnd = nullptr;
    FEffect = DROPEFFECT_NONE;
}

void TDragLoop::Move(POINT Pt) {
    FPt = Pt;
    TOutsideAnswer outside = FOutside ? OutsideDragMove(Pt, FOk, Wanted()) : TOutsideAnswer{};
    FForeign = outside.Where == TOutsideWhere::Foreign;
    if (outside.Where != TOutsideWhere::Ours) {
        Leave();
        FEffect = Allowed(outside.Effect);
        FSource->GiveFeedback(FEffect);
        return;
    }
    HWND wnd = nullptr;
    IDropTarget* t = TargetAt(Pt, &wnd);
    DWORD e = FOk;
    if (wnd != FTargetWnd) {
        Leave();
        if (t != nullptr) {
            FTarget = TComRef<IDropTarget>(t);
            FTargetWnd = wnd;
            FTarget->DragEnter(FData, FKeys, Pt, &e);
            FEffect = Allowed(e);
        }
    } else if (FTarget) {
        FTarget->DragOver(FKeys, Pt, &e);
        FEffect = Allowed(e);
    }
    FSource->GiveFeedback(FEffect);
}

HRESULT TDragLoop::Drop(DWORD* Effect) {
    if (FForeign) {
        // The other program's answer arrives with its finish; the source hears it as feedback.
        DWORD e = Allowed(OutsideDragDrop());
        FSource->GiveFeedback(e);
        *Effect = e;
        return e != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    }
    if (!FTarget || FEffect == DROPEFFECT_NONE) {
        Leave();
        return DRAGDROP_S_CANCEL;
    }
    DWORD e = FOk;
    TComRef<IDropTarget> t = FTarget;
    FTarget = {};
    t->Drop(FData, FKeys, FPt, &e);
    *Effect = Allowed(e);
    return DRAGDROP_S_DROP;
}

// Mouse and key input drives the drag and reaches no window meanwhile; true
// when the message was taken.
bool TDragLoop::Input(const MSG& Msg) {
    UINT m = Msg.message;
    if (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) {
        POINT p{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
        ClientToScreen(Msg.hwnd, p);
        FKeys = DWORD(Msg.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
        if (m == WM_LBUTTONUP) FKeys &= ~DWORD(MK_LBUTTON);
        if (m == WM_MOUSEMOVE) Move(p);
        else FPt = p;
        return true;
    }
    if (m >= WM_NCMOUSEMOVE && m <= WM_NCRBUTTONUP) {
        // Outside our client areas (over another program, say): the point is on the screen.
        POINT p{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
        if (m == WM_NCLBUTTONUP) FKeys &= ~DWORD(MK_LBUTTON);
        if (m == WM_NCMOUSEMOVE) Move(p);
        else FPt = p;
        return true;
    }
    if (m == WM_KEYDOWN || m == WM_KEYUP) {
        bool down = m == WM_KEYDOWN;
        if (Msg.wParam == VK_ESCAPE && down) FEscape = true;
        if (Msg.wParam == VK_CONTROL) {
            FKeys = down ? FKeys | MK_CONTROL : FKeys & ~DWORD(MK_CONTROL);
            Move(FPt);
        }
        return true;
    }
    return false;
}

HRESULT TDragLoop::Run(DWORD* Effect) {
    GetCursorPos(FPt);
    if (GetKeyState(VK_CONTROL) < 0) FKeys |= MK_CONTROL;
    HWND source = WindowFromPoint(FPt);
    if (source == nullptr) source = GetActiveWindow();
    std::vector<std::string> types = dragdrop::OutsideTypesOf(FData);
    FOutside = source != nullptr && !types.empty() && OutsideDragBegin(source, types, &FProvider);
    Move(FPt);
    for (;;) {
        HRESULT hr = FSource->QueryContinueDrag(FEscape, FKeys);
        if (hr == DRAGDROP_S_DROP) return Drop(Effect);
        if (hr != S_OK) {
            Leave();
            return DRAGDROP_S_CANCEL;
        }
        MSG msg;
        while (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) WaitMessage();
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            Leave();
            return DRAGDROP_S_CANCEL;
        }
        if (Input(msg)) continue;
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
}

} // namespace

void ReleaseStgMedium(STGMEDIUM& Medium) {
    if (Medium.tymed == TYMED_HGLOBAL && Medium.hGlobal != nullptr) GlobalFree(Medium.hGlobal);
    Medium = STGMEDIUM{};
}

HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target) {
    if (Wnd == nullptr || !IsWindow(Wnd) || Target == nullptr) return DRAGDROP_E_INVALIDHWND;
    auto& targets = dragdrop::Targets();
    auto it = targets.find(Wnd);
    if (it != targets.end()) {
        if (IsWindow(Wnd) && it->second) return DRAGDROP_E_ALREADYREGISTERED;
        targets.erase(it);
    }
    targets.emplace(Wnd, TComRef<IDropTarget>(Target));
    // Other programs may drop here too.
    dragdrop::InstallOutsideSink();
    SetOutsideDropAware(Wnd, true);
    return S_OK;
}

HRESULT RevokeDragDrop(HWND Wnd) {
    if (dragdrop::Targets().erase(Wnd) == 0) return DRAGDROP_E_NOTREGISTERED;
    SetOutsideDropAware(Wnd, false);
    return S_OK;
}

HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD* Effect) {
    DWORD ignored = 0;
    if (Effect == nullptr) Effect = &ignored;
    *Effect = DROPEFFECT_NONE;
    if (Data == nullptr || Source == nullptr) return E_POINTER;
    TComRef<IDataObject> data(Data);
    TComRef<IDropSource> source(Source);
    TDragLoop loop(Data, Source, OkEffects);
    return loop.Run(Effect);
}

} // namespace tess
