#include "platform/classlib/dragdrop.h"

#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <map>

namespace tess {

namespace {

// Registered targets by window; each holds a reference.
std::map<HWND, TComRef<IDropTarget>>& Targets() {
    static std::map<HWND, TComRef<IDropTarget>> targets;
    return targets;
}

// The registered target of the window under a screen point, or of its nearest
// registered ancestor.
IDropTarget* TargetAt(POINT Pt, HWND* Found) {
    auto& targets = Targets();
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
    *Found = nullptr;
    return nullptr;
}

// The drag in progress: the target under the pointer and what it answered.
class TDragLoop {
public:
    TDragLoop(IDataObject* Data, IDropSource* Source, DWORD OkEffects) : FData(Data), FSource(Source), FOk(OkEffects) {}

    HRESULT Run(DWORD* Effect);

private:
    void Move(POINT Pt);
    void Leave();
    DWORD Allowed(DWORD E) const { return E & FOk; }
    IDataObject* FData;
    IDropSource* FSource;
    DWORD FOk;
    DWORD FKeys = MK_LBUTTON;
    bool FEscape = false;
    POINT FPt{};
    TComRef<IDropTarget> FTarget;
    HWND FTargetWnd = nullptr;
    DWORD FEffect = DROPEFFECT_NONE;
};

void TDragLoop::Leave() {
    if (FTarget) FTarget->DragLeave();
    FTarget = {};
    FTargetWnd = nullptr;
    FEffect = DROPEFFECT_NONE;
}

void TDragLoop::Move(POINT Pt) {
    FPt = Pt;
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

HRESULT TDragLoop::Run(DWORD* Effect) {
    GetCursorPos(FPt);
    if (GetKeyState(VK_CONTROL) < 0) FKeys |= MK_CONTROL;
    Move(FPt);
    for (;;) {
        HRESULT hr = FSource->QueryContinueDrag(FEscape, FKeys);
        if (hr == DRAGDROP_S_DROP) {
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
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
            // Mouse input drives the drag and reaches no window meanwhile.
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ClientToScreen(msg.hwnd, p);
            FKeys = DWORD(msg.wParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
            if (msg.message == WM_LBUTTONUP) FKeys &= ~DWORD(MK_LBUTTON);
            if (msg.message == WM_MOUSEMOVE) Move(p);
            else FPt = p;
            continue;
        }
        if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
            bool down = msg.message == WM_KEYDOWN;
            if (msg.wParam == VK_ESCAPE && down) FEscape = true;
            if (msg.wParam == VK_CONTROL) {
                FKeys = down ? FKeys | MK_CONTROL : FKeys & ~DWORD(MK_CONTROL);
                Move(FPt);
            }
            continue;
        }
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
    auto& targets = Targets();
    auto it = targets.find(Wnd);
    if (it != targets.end()) {
        if (IsWindow(Wnd) && it->second) return DRAGDROP_E_ALREADYREGISTERED;
        targets.erase(it);
    }
    targets.emplace(Wnd, TComRef<IDropTarget>(Target));
    return S_OK;
}

HRESULT RevokeDragDrop(HWND Wnd) { return Targets().erase(Wnd) > 0 ? S_OK : DRAGDROP_E_NOTREGISTERED; }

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
