#pragma once
// Controls: the visual components. TControl has a place in its parent and reacts
// to the mouse; TWinControl owns a window of the window system, takes the focus
// and hosts other controls; TCustomControl and TGraphicControl are the two bases
// that paint themselves.
//
// Writing a control: derive from TCustomControl (windowed) or TGraphicControl
// (painted by its parent); set ControlStyle and defaults in the constructor;
// override Paint to draw (GetPaintClipRect is the part to draw), CreateParams for
// window styles (WS_BORDER, WS_EX_CLIENTEDGE, the CS_*REDRAW class styles), and
// WndProc for the messages it handles, passing the rest to the inherited WndProc.
// Setters store and call Invalidate only when the value changed; stored values
// of a window definition are set between BeginLoading and EndLoading (Loaded).

#include "platform/classlib/colors.h"
#include "platform/classlib/component.h"
#include "platform/classlib/controlprops.h"
#include "platform/sys/wintypes.h"
#include "platform/window/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TCanvas;
class TFont;
class TWinControl;
class TDragObject;
class TDragDockObject;
class TDockTree;
class TFiler;
class TReader;
class TWriter;
class TCustomForm;
class TPopupMenu;

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

enum TShiftStateFlag : uint32_t {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = uint32_t;
TShiftState KeysToShiftState(WORD Keys);
TShiftState KeyDataToShiftState(LPARAM KeyData);

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind : uint32_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = uint32_t;

enum TControlStyleFlag : uint32_t {
    csAcceptsControls = 1u << 0,
    csCaptureMouse = 1u << 1,
    csDesignInteractive = 1u << 2,
    csClickEvents = 1u << 3,
    csFramed = 1u << 4,
    csSetCaption = 1u << 5,
    csOpaque = 1u << 6,
    csDoubleClicks = 1u << 7,
    csFixedWidth = 1u << 8,
    csFixedHeight = 1u << 9,
    csNoDesignVisible = 1u << 10,
    csReplicatable = 1u << 11,
    csNoStdEvents = 1u << 12,
    csDisplayDragImage = 1u << 13,
    csReflector = 1u << 14,
    csActionClient = 1u << 15,
    csMenuEvents = 1u << 16,
};
using TControlStyle = uint32_t;

enum TControlStateFlag : uint32_t {
    csLButtonDown = 1u << 0,
    csClicked = 1u << 1,
    csPalette = 1u << 2,
    csReadingState = 1u << 3,
    csAlignmentNeeded = 1u << 4,
    csFocusing = 1u << 5,
    csCreating = 1u << 6,
    csPaintCopy = 1u << 7,
    csCustomPaint = 1u << 8,
    csDestroyingHandle = 1u << 9,
    csDocking = 1u << 10,
};
using TControlState = uint32_t;

// Cursor numbers: 0 and below are the system's, positive ones the program's own.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
// MousePos in client coordinates, (-1, -1) when asked from the keyboard.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// Dragging and docking (platform/classlib/dragdock.h).
enum class TDragMode { dmManual, dmAutomatic };
enum class TDragKind { dkDrag, dkDock };
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TDockOverEvent =
    std::function<void(TObject* Sender, TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDockDropEvent = std::function<void(TObject* Sender, TDragDockObject* Source, int X, int Y)>;

// What a windowed control asks of the window system when its window is made.
struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    struct {
        UINT style = 0;
    } WindowClass;
    std::string WinClassName;
    // The window procedure of a standard class the control subclasses (see
    // TWinControl::CreateSubClass); messages the control leaves go there.
    WNDPROC DefWndProc = nullptr;
};

// Size limits of a control; 0 means no limit.
struct TSizeConstraints {
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
};

// The space an aligned control keeps around itself when AlignWithMargins is set.
struct TMargins {
    int Left = 3, Top = 3, Right = 3, Bottom = 3;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* GetParent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int GetLeft() const { return FLeft; }
    int GetTop() const { return FTop; }
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    virtual TRect GetClientRect();
    int GetClientWidth() { return GetClientRect().right; }
    int GetClientHeight() { return GetClientRect().bottom; }
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    virtual TPoint GetClientOrigin();
    TPoint ClientToScreen(const TPoint& P);
    TPoint ScreenToClient(const TPoint& P);

    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign Value);
    // SetBounds keeps the size within these; a form also limits the user's sizing.
    TSizeConstraints Constraints;
    // With AlignWithMargins, alignment leaves Margins free around the control.
    TMargins Margins;
    bool AlignWithMargins = false;
    // Edges of the parent the control keeps its distance to when the parent resizes.
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);
    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    const std::string& GetCaption() const { return FText; }
    void SetCaption(const std::string& Value) { SetText(Value); }
    virtual std::string GetText() { return FText; }
    virtual void SetText(const std::string& Value);
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    // The font the control draws its text in; with ParentFont it follows the parent's.
    TFont* GetFont();
    void SetFont(TFont* Value);
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    std::string Hint;
    // Whether the hint shows; setting it stops taking the parent's choice.
    bool GetShowHint() const;
    void SetShowHint(bool Value) {
        FShowHint = Value;
        FParentShowHint = false;
    }
    bool GetParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value) { FParentShowHint = Value; }

    TControlStyle ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState ControlState = 0;

    bool GetMouseCapture() const;
    void SetMouseCapture(bool Value);

    // The message entry of every control; classes override it and pass on what they
    // do not handle.
    virtual void WndProc(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);
    LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();
    virtual bool IsWindowed() const { return false; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TContextPopupEvent OnContextPopup;

    // The menu a right click or the menu key shows.
    TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    virtual void Click();
    virtual void DblClick();

    // ---- Dragging, docking, help, scaling and streaming
    // (dragdock.cpp, help.cpp, scaling.cpp, streaming.cpp)
    TDragMode DragMode = TDragMode::dmManual;
    TDragKind DragKind = TDragKind::dkDrag;
    TCursor DragCursor = crDrag;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;
    TStartDockEvent OnStartDock;
    TEndDragEvent OnEndDock;
    // Starts a drag of this control now, or once the pointer has moved
    // Threshold pixels (Mouse's threshold when negative).
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: dropped where the pointer is, or cancelled.
    void EndDrag(bool Drop);
    bool Dragging() const;
    // Docks into a site (the site's dock manager places it), or floats in a
    // host window of its own with the given screen bounds.
    void ManualDock(TWinControl* NewDockSite, TControl* DropControl = nullptr, TAlign ControlSide = TAlign::alNone);
    void ManualFloat(const TRect& ScreenPos);
    // The site the control is docked in, or its floating host; null when neither.
    TWinControl* GetHostDockSite() const { return FHostDockSite; }
    bool GetFloating() const;
    // Called by the drag: OnDragOver decides, and refuses when there is none.
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    // The number F1 hands the application's help while this control (or one
    // inside it without a number of its own) has the focus; 0 for none.
    int HelpContext = 0;
    // Scales position, size and font by M/D (a form's resolution changed).
    virtual void ChangeScale(int M, int D);
    // Streaming: the values a window definition stores, beyond the name.
    virtual void DefinePublishedProperties(TFiler* Filer);

protected:
    virtual void DoStartDrag(TDragObject*& DragObject);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    virtual void DoStartDock(TDragDockObject*& DragObject);
    virtual void DoEndDock(TObject* Target, int X, int Y);
    void DefineProperties(TFiler* Filer) override;
    // Takes the control out of the site or floating host it is docked in.
    void Undock();
    TWinControl* FHostDockSite = nullptr;
    friend class TDockTree;
    friend struct TDragAccess;
    // ---- end of dragging, docking, help, scaling and streaming

public:
    // ---- Right-to-left (bidi.cpp) ----
    // Setting BiDiMode stops following the parent; ParentBiDiMode takes the parent's again.
    TBiDiMode GetBiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value);
    bool GetParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);
    bool IsRightToLeft() const;
    bool UseRightToLeftAlignment() const;
    bool UseRightToLeftReading() const;
    bool UseRightToLeftScrollBar() const;
    // Flags for DrawText: left and right swapped for mirrored alignment, plus
    // DT_RTLREADING for right-to-left reading.
    UINT DrawTextBiDiModeFlags(UINT Flags) const;
    UINT DrawTextBiDiModeFlagsReadingOnly() const;

protected:
    // ---- Right-to-left and 3-D look taken from a new parent (bidi.cpp) ----
    virtual void InheritParentProps();
    TBiDiMode FBiDiMode = bdLeftToRight;
    bool FParentBiDiMode = true;

protected:
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
    virtual void Resize();
    virtual void Paint() {}
    virtual void Changed() {}
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void DoContextPopup(const TPoint& MousePos, bool& Handled);
    // WM_CONTEXTMENU: OnContextPopup, then the popup menu; the result is 1 when
    // one of them took it.
    void ContextMenuHandler(TMessage& Message);
    // Bounds as the window system reports them after a move or resize.
    void UpdateBoundsRect(const TRect& R);
    void InvalidateControl(bool IsVisible, bool IsOpaque);

    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = TAlign::alNone;
    TAnchors FAnchors = akLeft | akTop;
    int FAnchorRight = 0, FAnchorBottom = 0; // distances kept to the parent's right and bottom
    void UpdateAnchorRules();
    // Keeps a new size within Constraints.
    void ConstrainSize(int& Width, int& Height) const;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FText;
    TColor FColor = clWindow;
    bool FParentColor = false;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FTakingParentFont = false;
    void FontChanged(TObject* Sender);
    // Passes the colour or font on to children that take their parent's.
    void ParentPropertiesChanged();
    TCursor FCursor = crDefault;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TPopupMenu* FPopupMenu = nullptr;

private:
    friend class TWinControl;
    void HandleMouseButton(TMessage& M, TMouseButton Button, bool Down, bool Double);
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    HWND GetHandle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    HWND ParentWindow = nullptr; // a window of another library to live in

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int Index) const { return FControls.at(size_t(Index)); }
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(TControl* Control) const;
    TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
    void Broadcast(TMessage& Message);

    int GetTabOrder() const;
    void SetTabOrder(int Value);
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    void GetTabOrderList(std::vector<TWinControl*>& List);

    virtual bool CanFocus();
    // Whether the control's window (or a window of its own making) has the focus.
    virtual bool Focused();
    virtual void SetFocus();
    // Moves the focus to the next (or previous) control in tab order after CurControl.
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TRect GetClientRect() override;
    TPoint GetClientOrigin() override;
    void SetVisible(bool Value) override;
    void SetEnabled(bool Value) override;
    void SetText(const std::string& Value) override;
    // With a window, the text is the window's (a standard class may change it).
    std::string GetText() override;
    bool IsWindowed() const override { return true; }
    // Whether the window is of a standard class whose procedure does the default work.
    bool IsSubclassed() const { return FDefWndProc != nullptr && FDefWndProc != &DefWindowProc; }

    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void RecreateWnd();
    // Frees the control once the messages already queued have run (CM_RELEASE),
    // so a control may release itself from one of its own handlers.
    void Release();
    void Realign() {
        TRect r = GetClientRectForAlign();
        AlignControls(nullptr, r);
    }
    void DisableAlign() { ++FAlignLevel; }
    void EnableAlign();

    void WndProc(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

    // A band of the control's colour inside its border, outside the client area.
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);

    // ---- 3-D look and bevels (bevels.cpp), input method (inputmethod.cpp) ----
    // Ctl3D: sunken 3-D borders rather than flat lines; setting it stops following the parent.
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    bool GetParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    // A bevel drawn in the non-client area, inside the border, on BevelEdges.
    TBevelEdges GetBevelEdges() const { return FBevelEdges; }
    void SetBevelEdges(TBevelEdges Value);
    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelKind GetBevelKind() const { return FBevelKind; }
    void SetBevelKind(TBevelKind Value);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    // The X input method the control's keys go through while it has the focus:
    // ImeName names it ("none" for Xlib's own compose handling, empty for the
    // session's), imDisable keeps every key for itself.
    TImeMode GetImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode Value);
    const std::string& GetImeName() const { return FImeName; }
    void SetImeName(const std::string& Value);

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    bool DoubleBuffered = false;

    // ---- Docking, help, scaling and streaming (dragdock.cpp, help.cpp, scaling.cpp, streaming.cpp)
    // Whether dock drags may dock controls here.
    bool GetDockSite() const { return FDockSite; }
    void SetDockSite(bool Value);
    // Whether the site's dock manager lays out the controls docked in it.
    bool GetUseDockManager() const { return FUseDockManager; }
    void SetUseDockManager(bool Value);
    TDockTree* GetDockManager() const { return FDockManager.get(); }
    int DockClientCount() const { return int(FDockClients.size()); }
    TControl* DockClients(int Index) const { return FDockClients.at(size_t(Index)); }
    TDockOverEvent OnDockOver;
    TDockDropEvent OnDockDrop;
    // Called by a dock drag over the site and on its release there.
    virtual void DockOver(TDragDockObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DockDrop(TDragDockObject* Source, int X, int Y);
    void ScaleBy(int M, int D) { ChangeScale(M, D); }
    void ChangeScale(int M, int D) override;
    void DefinePublishedProperties(TFiler* Filer) override;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
    // F1: WM_HELP for this control, passed up to the top of its window tree.
    void RequestHelp();
    void WMHelp(TMessage& Message);
    std::unique_ptr<TDockTree> FDockManager;
    std::vector<TControl*> FDockClients;
    bool FDockSite = false;
    bool FUseDockManager = false;
    friend class TDockTree;
    friend class TControl;
    // ---- end of docking, help, scaling and streaming

public:
protected:
    void Loaded() override;
    virtual void CreateParams(TCreateParams& Params);
    // Makes the window one of the standard class ControlClassName (registered
    // beforehand), its procedure doing what the control does not.
    void CreateSubClass(TCreateParams& Params, const std::string& ControlClassName);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    virtual void CreateHandle();
    virtual void DestroyHandle();
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    virtual void AdjustClientRect(TRect& Rect) { (void)Rect; }
    TRect GetClientRectForAlign();
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    virtual void DoEnter();
    virtual void DoExit();
    // Paints into a given device context: the control and then its graphic children.
    virtual void PaintWindow(HDC DC);
    void PaintControls(HDC DC, TControl* First);
    void PaintHandler(TMessage& Message);
    virtual void EraseBackground(HDC DC);
    bool WantsKey(WORD Key, LPARAM KeyData);

public:
    void SetParent(TWinControl* AParent) override;

protected:
    HWND FHandle = nullptr;
    WNDPROC FDefWndProc = nullptr;
    std::vector<TControl*> FControls;       // graphic children, bottom first
    std::vector<TWinControl*> FWinControls; // windowed children, bottom first
    std::vector<TWinControl*> FTabList;
    bool FTabStop = false;
    int FAlignLevel = 0;
    int FBorderWidth = 0;
    bool FRecreating = false;

    // ---- 3-D look, bevels and input method ----
    void InheritParentProps() override;
    // The bevel's share of the non-client area and its painting.
    void AdjustBevelRect(RECT& Rect) const;
    void PaintBevel();
    void ApplyInputMethod();
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    TBevelEdges FBevelEdges = beAll;
    TBevelCut FBevelInner = TBevelCut::bvRaised, FBevelOuter = TBevelCut::bvLowered;
    TBevelKind FBevelKind = bkNone;
    int FBevelWidth = 1;
    TImeMode FImeMode = imDontCare;
    std::string FImeName;

private:
    friend class TControl;
    friend LRESULT ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
    bool IsControlMouseMsg(TMessage& Message);
    void UpdateMouseControl(const TPoint& P);
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    void DestroyChildHandles();
    TControl* FMouseControl = nullptr; // graphic child under the mouse
    // Passes a notification of a child's window (WM_COMMAND, WM_CTLCOLOR*, ...) to
    // that child's control as CN_BASE + message; false when no control owns it.
    bool DoControlMsg(HWND Child, TMessage& Message);
    HBRUSH FBrush = nullptr; // the control's colour, answered to CN_CTLCOLOR*
    TColor FBrushColor = clNone;
};

// A windowed control that paints itself on its own canvas.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    // Bound to the paint's device context while Paint runs.
    TCanvas* GetCanvas() const { return FCanvas.get(); }
    // The device context and clip box of the paint in progress.
    HDC GetPaintDC() const { return FPaintDC; }
    TRect GetPaintClipRect() const { return FPaintClip; }

protected:
    friend class TWinControl;
    void PaintWindow(HDC DC) override;
    void Paint() override {}
    std::unique_ptr<TCanvas> FCanvas;
    HDC FPaintDC = nullptr;
    TRect FPaintClip{};
};

// A control without a window of its own: its parent paints it and forwards its
// mouse messages.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    // Bound to the parent's paint DC, moved and clipped to the control, while Paint runs.
    TCanvas* GetCanvas() const { return FCanvas.get(); }
    HDC GetPaintDC() const { return FPaintDC; }

protected:
    friend class TWinControl;
    void Paint() override {}
    std::unique_ptr<TCanvas> FCanvas;
    HDC FPaintDC = nullptr;
};

// The form a control sits on, or null.
TCustomForm* GetParentForm(TControl* Control);
// The control that owns a window of the window system, or null.
TWinControl* FindControl(HWND Handle);
// The control under a screen point: the windowed control whose window lies
// there, or the graphic child of it under the point (a disabled one only
// with AllowDisabled); null over no control of this program.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);

} // namespace tess
