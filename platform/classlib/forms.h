#pragma once
// Forms (top-level windows), the application object with the message loop, and
// the screen with its cursors and forms.

#include "platform/classlib/controls.h"
#include "platform/sys/exception.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tess {

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBorderIcon : uint32_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = uint32_t;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TCustomControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    // Runs OnCreate; called by Application->CreateForm, or by the first Show.
    virtual void AfterConstruction();
    void BeforeDestruction() override;

    void Show();
    void Hide();
    void Close();
    virtual TModalResult ShowModal();
    // Frees the form once the messages in hand are handled.
    void Release();
    bool CloseQuery();

    TModalResult ModalResult = mrNone;
    void SetModalResult(TModalResult Value) { ModalResult = Value; }
    bool IsModal() const { return FModal; }
    bool GetActive() const { return FActive; }

    TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons GetBorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TPosition Position = TPosition::poDesigned;
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState Value);
    bool KeyPreview = false;
    bool GetAlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value);
    BYTE GetAlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(BYTE Value);
    // The form's pixels of this colour let what is behind show through.
    bool GetTransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(bool Value);
    TColor GetTransparentColorValue() const { return FTransparentColorValue; }
    void SetTransparentColorValue(TColor Value);

    TWinControl* GetActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    // Focus bookkeeping when a control of this form takes the focus.
    void SetFocusedControl(TWinControl* Control);
    void FocusControl(TWinControl* Control);
    void SetFocus() override;
    bool CanFocus() override { return GetVisible() && GetEnabled(); }
    void SetVisible(bool Value) override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void WndProc(TMessage& Message) override;

    // ---- Scaling (platform/classlib/scaling.cpp)
    // With Scaled, a new resolution scales the form's client size and its
    // controls by new/old; the position stays.
    bool Scaled = true;
    int GetPixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);
    void ChangeScale(int M, int D) override;

protected:
    int FPixelsPerInch = 96;
    // ---- end of scaling

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void Activate();
    virtual void Deactivate();
    void Paint() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    friend class TApplication;
    friend class TWinControl;
    void ApplyPosition();
    void CloseModal();
    void SetActive(bool Value);
    void DialogKey(TMessage& Message);
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    void UpdateLayered();
    bool FAlphaBlend = false;
    BYTE FAlphaBlendValue = 255;
    bool FTransparentColor = false;
    TColor FTransparentColorValue = clBlack;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FCreated = false;
    bool FDestroyed = false;
    bool FModal = false;
    bool FActive = false;
    bool FPositioned = false;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// What CM_HINTSHOW hands a control (lParam) before its hint shows; a control may
// change it, and answering non-zero keeps the hint away.
struct THintInfo {
    TControl* HintControl = nullptr;
    TPoint HintPos; // screen position of the hint window
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect; // the hint goes when the pointer leaves this (control coordinates)
    TPoint CursorPos; // pointer in control coordinates
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    std::string HintStr;
    void* HintData = nullptr;
};

// The small window a hint shows in: a border, the info colour and the text.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* AOwner);
    virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData);
    virtual void ActivateHint(TRect Rect, const std::string& AHint);
    void ReleaseHandle();

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
};

// The part of a hint before "|" shows in the hint window, the part after it is
// the long hint.
std::string GetShortHint(const std::string& Hint);
std::string GetLongHint(const std::string& Hint);

// The application: its title, its main form and the message loop.
class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize();
    template <class T>
    void CreateForm(T*& Reference) {
        T* f = new T(this);
        Reference = f;
        if (FMainForm == nullptr) FMainForm = f;
        f->AfterConstruction();
    }
    // The application's loops end on WM_QUIT, which sets Terminated; a quit
    // that a loop nested in another takes goes on to the outer one
    // (platform/window/messagepump.h).
    void Run();
    void Terminate();
    bool GetTerminated() const { return FTerminated; }
    void ProcessMessages();
    // Handles one message, or waits for the next one when there is none.
    void HandleMessage();
    void HandleException(TObject* Sender);
    void ShowException(const std::exception& E);
    // A message box titled with Caption (the title when empty); returns ID*.
    int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags = MB_OK);
    void Minimize();
    void Restore();
    void BringToFront();

    std::string Title;
    std::string Hint;
    std::string ExeName;
    bool ShowMainForm = true;
    bool MainFormOnTaskBar = false;
    TCustomForm* GetMainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* Form) { FMainForm = Form; }
    // The hidden window that stands for the application.
    HWND GetHandle();
    bool GetActive() const { return FActive; }

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnIdle;
    std::function<void(TObject* Sender, const std::exception& E)> OnException;

    // ---- Help (platform/classlib/help.cpp)
    std::string HelpFile;
    // Asked first with the command and its data; clearing CallHelp keeps the
    // help system out; the result says whether help was given.
    std::function<bool(WORD Command, intptr_t Data, bool& CallHelp)> OnHelp;
    // The help system the program installs: shows the topic of a command.
    std::function<bool(const std::string& HelpFile, WORD Command, intptr_t Data)> HelpSystem;
    // Shows the topic numbered Context (F1 on a control with a HelpContext).
    bool HelpContext(int Context);
    bool HelpCommand(WORD Command, intptr_t Data);
    // ---- end of help

    // Hints: shown after the pointer rests HintPause ms on a control with ShowHint.
    bool ShowHint = true;
    int HintPause = 500;
    int HintShortPause = 50;
    int HintHidePause = 2500;
    TColor HintColor = clInfoBk;
    TNotifyEvent OnHint;
    std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)> OnShowHint;
    void CancelHint();
    void ActivateHint(const TPoint& CursorPos);
    THintWindow* GetHintWindow() const { return FHintWindow; }
    // Told of every mouse message a control gets.
    void HintMouseMessage(TControl* Control, UINT Msg, const TPoint& ClientPos);
    void SetHint(const std::string& Value);
    // A control going away is no longer a hint's source.
    void ForgetControl(TControl* Control) {
        if (FHintControl == Control) {
            CancelHint();
            FHintControl = nullptr;
        }
    }

private:
    friend class TCustomForm;
    friend LRESULT ApplicationWndProc(HWND, UINT, WPARAM, LPARAM);
    bool ProcessMessage();
    void Idle();
    void SetActive(bool Value);
    void HintTimerExpired();
    void StartHintTimer(int Ms, bool Hide);
    void StopHintTimer();
    static void HintTimerProc(HWND, UINT, uintptr_t, DWORD);
    TControl* FHintControl = nullptr;
    THintWindow* FHintWindow = nullptr;
    uintptr_t FHintTimer = 0;
    bool FHintTimerHides = false;
    bool FHintActive = false;
    TRect FHintCursorRect{};
    TCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FActive = false;
    bool FRunning = false;
    HWND FHandle = nullptr;
};

// One display area; this system knows one, the X screen.
class TMonitor : public TObject {
public:
    TRect GetBoundsRect() const;
    TRect GetWorkareaRect() const;
    int MonitorNum = 0;
    bool Primary = true;
};

// The pointer.
class TMouse : public TObject {
public:
    TPoint GetCursorPos() const;
    void SetCursorPos(const TPoint& P);
    HWND GetCapture() const;
    bool GetWheelPresent() const { return true; }
    int GetWheelScrollLines() const { return 3; }
    // ---- Dragging (platform/classlib/dragdock.h)
    // How far the pointer moves from a press on a control with DragMode
    // automatic before its drag starts; with DragImmediate the press starts it.
    int DragThreshold = 5;
    bool DragImmediate = false;
    // ---- end of dragging
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    TCursor GetCursor() const { return FCursor; }
    // A cursor for the whole program; crDefault gives the controls theirs back.
    void SetCursor(TCursor Value);
    HCURSOR GetCursors(TCursor Index) const;
    void SetCursors(TCursor Index, HCURSOR Handle);

    int FormCount() const { return int(FForms.size()); }
    TCustomForm* Forms(int Index) const { return FForms.at(size_t(Index)); }
    TCustomForm* GetActiveForm() const { return FActiveForm; }
    TWinControl* GetActiveControl() const { return FActiveControl; }
    int GetWidth() const;
    int GetHeight() const;
    TRect GetWorkAreaRect() const;
    // The font names a program may count on: the installed families, plus the
    // Windows names fontconfig maps to a family of the same metrics ("Arial"
    // with Liberation Sans installed). "Tahoma" has no such family, so it is
    // listed only when installed itself. Sorted; read once.
    const std::vector<std::string>& GetFonts();
    int PixelsPerInch = 96;
    int MonitorCount() const { return 1; }
    TMonitor* Monitors(int Index) { return Index == 0 ? &FMonitor : nullptr; }
    TMonitor* MonitorFromPoint(const TPoint& P) {
        (void)P;
        return &FMonitor;
    }
    TMonitor* MonitorFromWindow(HWND Handle) {
        (void)Handle;
        return &FMonitor;
    }

    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

private:
    friend class TCustomForm;
    friend class TWinControl;
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    TCursor FCursor = crDefault;
    TMonitor FMonitor;
    std::vector<std::string> FFonts;
    bool FFontsRead = false;
    std::map<TCursor, HCURSOR> FCursors;
    std::vector<TCustomForm*> FForms;
    TCustomForm* FActiveForm = nullptr;
    TWinControl* FActiveControl = nullptr;
};

LRESULT ApplicationWndProc(HWND h, UINT m, WPARAM w, LPARAM l);

// The library-wide objects; made by InitializeForms at program start.
extern TApplication* Application;
extern TScreen* Screen;
extern TMouse* Mouse;
void InitializeForms();
void FinalizeForms();
// The thread the forms run on; threads reach it with Synchronize.
uint64_t MainThreadID();

} // namespace tess
