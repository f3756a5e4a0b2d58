// The kit edit as a drag source and a drop target of plain text.

#include "platform/window/controlmessages.h"
#include "platform/window/window.h"
#include "ui/controls/kitedit.h"
#include "ui/controls/kittextdrag.h"

namespace tess::kitedit {

namespace {

class TEditDropTarget : public TAEDropTarget {
public:
    explicit TEditDropTarget(TKitEdit* Edit) : Edit(Edit) {}
    TKitEdit* Edit; // cleared by the edit when it goes

protected:
    void DropText(POINT Pt, const std::string& Text) override {
        if (Edit != nullptr) Edit->DropTextAt(Pt, Text, DropKeyState & MK_CONTROL);
    }
    void DragMouseMove(POINT Pt, bool& Allow) override {
        Allow = true;
        if (Edit != nullptr) Edit->MoveDropCaret(Pt);
    }
};

} // namespace

void TKitEdit::RegisterDropTarget() {
    if (FDropTargetRegistered || HasState(csDesigning)) return;
    if (!FDropTarget) FDropTarget = TComRef<IDropTarget>::Adopt(new TEditDropTarget(this));
    FDropTargetRegistered = RegisterDragDrop(GetHandle(), FDropTarget.Get()) == S_OK;
}

void TKitEdit::SetOleDropTarget(bool Value) {
    FOleDropTarget = Value;
    if (Value) {
        RegisterDropTarget();
    } else if (FDropTargetRegistered) {
        RevokeDragDrop(GetHandle());
        FDropTargetRegistered = false;
    }
}

int TKitEdit::CharAtPoint(int X, int Y) {
    LRESULT r = SendMessage(GetHandle(), EM_CHARFROMPOS, 0, MAKELPARAM(WORD(X), WORD(Y)));
    return int(LOWORD(r));
}

void TKitEdit::SetDropCaret(TPoint Value) {
    if (Value.x == FDropCaret.x && Value.y == FDropCaret.y) return;
    // The caret is one pixel wide and as tall as the font.
    int h = std::abs(GetFont()->GetHeight());
    for (TPoint p : {FDropCaret, Value})
        if (p.x >= 0) {
            RECT r{p.x, p.y, p.x + 1, p.y + h};
            InvalidateRect(GetHandle(), &r, false);
        }
    FDropCaret = Value;
}

void TKitEdit::MoveDropCaret(POINT Screen) {
    POINT p = Screen;
    ::tess::ScreenToClient(GetHandle(), p);
    int index = CharAtPoint(p.x, p.y);
    LRESULT pos = SendMessage(GetHandle(), EM_POSFROMCHAR, WPARAM(index), 0);
    SetDropCaret({GET_X_LPARAM(pos), GET_Y_LPARAM(pos)});
}

void TKitEdit::DropTextAt(POINT Screen, const std::string& Text, bool Copy) {
    std::string line = Text.substr(0, Text.find('\r'));
    line = line.substr(0, line.find('\n'));
    POINT p = Screen;
    ::tess::ScreenToClient(GetHandle(), p);
    // The place is read before the moved text goes: the characters after it shift.
    int index = CharAtPoint(p.x, p.y);
    int start = GetSelStart(), length = GetSelLength();
    if (FDraggingOut && index >= start && index <= start + length) {
        FDroppedInPlace = true;
        return;
    }
    if (FDraggingOut && !Copy) {
        SetSelText("");
        if (index > start) index -= length;
    }
    SetDropCaret({-1, -1});
    SetSelStart(index);
    SetSelLength(0);
    SetSelText(line);
    Invalidate();
}

void TKitEdit::WMLButtonDown(TMessage& Message) {
    int index = CharAtPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    int start = GetSelStart(), length = GetSelLength();
    if (Focused() && length > 0 && index >= start && index <= start + length) {
        // Keep the selection: this may become a drag.
        FDragArmed = true;
        return;
    }
    TCustomEdit::WndProc(Message);
}

void TKitEdit::WMMouseMove(TMessage& Message) {
    TCustomEdit::WndProc(Message);
    if (!FDragArmed || !OleDropSource || GetSelLength() == 0 || !(Message.WParam & MK_LBUTTON)) return;
    FDragArmed = false;
    FDraggingOut = true;
    FDroppedInPlace = false;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = StartTextDrag(GetSelText(), "", DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    FDraggingOut = false;
    // The text leaves only when a target took it as a move.
    if (hr == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE && !FDroppedInPlace) SetSelText("");
    SetDropCaret({-1, -1});
    Invalidate();
}

bool TKitEdit::DragArmedRelease(TMessage& Message) {
    if (!FDragArmed) return false;
    FDragArmed = false;
    int index = CharAtPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    SetSelStart(index);
    SetSelLength(0);
    return true;
}

} // namespace tess::kitedit

namespace tess::kitedit {

void TKitEdit::ForgetDropTarget() {
    if (auto* t = dynamic_cast<TEditDropTarget*>(FDropTarget.Get())) t->Edit = nullptr;
}

} // namespace tess::kitedit
