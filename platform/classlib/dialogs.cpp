#include "platform/classlib/dialogs.h"

#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/window/window.h"

#include <algorithm>
#include <sstream>

namespace tess {

namespace {

TMessageBoxHook GHook;

std::vector<std::string> Lines(const std::string& s);
constexpr int KCharWidth = 6, KLineHeight = 13;

// The text of a box, a line at a time.
class TMessageText : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    int LineHeight = KLineHeight;

protected:
    void Paint() override {
        TCanvas* c = GetCanvas();
        if (c->GetHandle() == nullptr) return;
        c->SetFont(GetFont());
        c->GetFont()->SetColor(clWindowText);
        c->GetBrush()->SetStyle(bsClear);
        int y = 0;
        for (const std::string& line : Lines(FText)) {
            c->TextOut(0, y, line);
            y += LineHeight;
        }
    }
};

// The box's icon, by kind: a disc (or a triangle for warnings) with its sign.
class TMessageIcon : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    TMsgDlgType Kind = TMsgDlgType::mtCustom;

protected:
    void Paint() override {
        TCanvas* c = GetCanvas();
        if (c->GetHandle() == nullptr) return;
        TColor fill = clBlue;
        const char* sign = "i";
        switch (Kind) {
        case TMsgDlgType::mtWarning:
            fill = clYellow;
            sign = "!";
            break;
        case TMsgDlgType::mtError:
            fill = clRed;
            sign = "X";
            break;
        case TMsgDlgType::mtConfirmation: sign = "?"; break;
        default: break;
        }
        c->GetPen()->SetColor(clBlack);
        c->GetBrush()->SetColor(fill);
        c->GetBrush()->SetStyle(bsSolid);
        if (Kind == TMsgDlgType::mtWarning) c->Polygon({{16, 1}, {31, 30}, {1, 30}});
        else c->Ellipse(1, 1, 31, 31);
        c->GetFont()->SetName("Arial");
        c->GetFont()->SetHeight(-18);
        c->GetFont()->SetStyle(fsBold);
        c->GetFont()->SetColor(Kind == TMsgDlgType::mtWarning ? clBlack : clWhite);
        c->GetBrush()->SetStyle(bsClear);
        RECT r{0, 4, 32, 31};
        DrawText(c->GetHandle(), sign, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
};

struct TButtonDef {
    TMsgDlgBtn Btn;
    const char* Caption;
    TModalResult Result;
};
constexpr TButtonDef KButtons[] = {
    {mbYes, "&Yes", mrYes},
    {mbNo, "&No", mrNo},
    {mbOK, "OK", mrOk},
    {mbCancel, "Cancel", mrCancel},
    {mbAbort, "&Abort", mrAbort},
    {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore},
    {mbAll, "&All", mrAll},
    {mbNoToAll, "N&o to All", mrNoToAll},
    {mbYesToAll, "Yes to &All", mrYesToAll},
    {mbHelp, "&Help", mrNone},
};

std::string DefaultCaption(TMsgDlgType t) {
    switch (t) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirmation";
    default: return Application != nullptr ? Application->Title : std::string();
    }
}

// Line breaks are CR LF, CR or LF.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out.emplace_back();
        } else {
            out.back() += s[i];
        }
    }
    return out;
}

// The width of a line in the dialog's font, measured on a memory DC.
int TextWidthIn(TFont* Font, const std::string& Text) {
    TMeasureCanvas m(Font);
    if (!m.Valid()) return int(Text.size()) * KCharWidth;
    return m.Canvas().TextWidth(Text);
}

// A line's full height in the dialog's font, descent included (an underscore
// sits below the baseline), and never less than the classic line.
int LineHeightIn(TFont* Font) {
    TMeasureCanvas m(Font);
    if (!m.Valid()) return KLineHeight;
    return std::max(KLineHeight, m.Canvas().TextHeight("Wg_"));
}

// Lines longer than MaxWidth broken at blanks; a word wider than that keeps a
// line of its own. Line breaks of the text stay where they are.
std::string WrapText(TFont* Font, const std::string& Msg, int MaxWidth) {
    std::string out;
    std::vector<std::string> lines = Lines(Msg);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        std::string line;
        size_t pos = 0;
        const std::string& l = lines[i];
        while (pos <= l.size()) {
            size_t end = l.find(' ', pos);
            if (end == std::string::npos) end = l.size();
            std::string word = l.substr(pos, end - pos);
            std::string joined = line.empty() ? word : line + ' ' + word;
            if (!line.empty() && TextWidthIn(Font, joined) > MaxWidth) {
                out += line + '\n';
                line = word;
            } else {
                line = joined;
            }
            pos = end + 1;
        }
        out += line;
    }
    return out;
}

struct TDialogParts {
    TForm* Form;
    std::vector<TButton*> Buttons;
};

// Average character width and line height of the dialog font at 96 dpi.
constexpr int KButtonWidth = 75, KButtonHeight = 25, KSpacing = 8;

TDialogParts Build(const std::string& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, const std::string& Caption,
                   int DefaultIndex) {
    if (Application == nullptr) InitializeForms();
    auto* form = new TForm(Application);
    TDialogParts parts{form, {}};
    form->BeginLoading();
    form->SetBorderStyle(TFormBorderStyle::bsDialog);
    form->SetBorderIcons(biSystemMenu);
    form->Position = TPosition::poScreenCenter;
    form->SetCaption(Caption);
    bool hasIcon = Type != TMsgDlgType::mtCustom;
    int textLeft = KSpacing + (hasIcon ? 32 + KSpacing * 2 : 0);
    // A long text wraps to half the screen's width, as wide as a sentence or two.
    int maxTextW = std::max(KCharWidth * 50, (Screen != nullptr ? Screen->GetWidth() : 1024) / 2);
    std::string shown = WrapText(form->GetFont(), Msg, maxTextW);
    std::vector<std::string> lines = Lines(shown);
    int textW = 0;
    for (auto& l : lines) textW = std::max(textW, TextWidthIn(form->GetFont(), l));
    int lineH = LineHeightIn(form->GetFont());
    int textH = int(lines.size()) * lineH;
    if (hasIcon) {
        auto* icon = new TMessageIcon(form);
        icon->Kind = Type;
        icon->SetBounds(KSpacing * 2, KSpacing * 2, 32, 32);
        icon->SetParent(form);
    }
    auto* text = new TMessageText(form);
    text->LineHeight = lineH;
    text->SetCaption(shown);
    text->SetBounds(textLeft, KSpacing * 2, textW, textH);
    text->SetParent(form);
    std::vector<const TButtonDef*> defs;
    for (auto& d : KButtons)
        if (Buttons & d.Btn) defs.push_back(&d);
    if (defs.empty()) defs.push_back(&KButtons[2]);
    int n = int(defs.size());
    int buttonsW = n * KButtonWidth + (n - 1) * KSpacing;
    int clientW = std::max(textLeft + textW + KSpacing * 2, buttonsW + KSpacing * 4);
    int top = KSpacing * 2 + std::max(textH, hasIcon ? 32 : 0) + KSpacing * 2;
    int x = (clientW - buttonsW) / 2;
    // The cancel button: Cancel, else No, else OK; the default: OK, else Yes, else the first.
    TMsgDlgBtn cancel = (Buttons & mbCancel) ? mbCancel : (Buttons & mbNo) ? mbNo : mbOK;
    int defaultIndex = DefaultIndex;
    if (defaultIndex < 0 || defaultIndex >= n) {
        defaultIndex = 0;
        for (int i = 0; i < n; ++i)
            if (defs[size_t(i)]->Btn == mbOK || defs[size_t(i)]->Btn == mbYes) {
                defaultIndex = i;
                break;
            }
    }
    for (int i = 0; i < n; ++i) {
        auto* b = new TButton(form);
        b->SetName(std::string("Button") + std::to_string(i + 1));
        b->SetCaption(defs[size_t(i)]->Caption);
        b->ModalResult = defs[size_t(i)]->Result;
        b->Cancel = defs[size_t(i)]->Btn == cancel;
        b->SetDefault(i == defaultIndex);
        b->SetBounds(x, top, KButtonWidth, KButtonHeight);
        b->SetParent(form);
        parts.Buttons.push_back(b);
        x += KButtonWidth + KSpacing;
    }
    form->SetClientWidth(clientW);
    form->SetClientHeight(top + KButtonHeight + KSpacing * 2);
    form->EndLoading();
    form->SetActiveControl(parts.Buttons[size_t(defaultIndex)]);
    return parts;
}

TModalResult RunDialog(TDialogParts& parts, const std::string& Msg, TMsgDlgType Type) {
    TForm* form = parts.Form;
    if (GHook) {
        TMessageBoxInfo info;
        info.Caption = form->GetCaption();
        info.Text = Msg;
        info.Type = Type;
        for (TButton* b : parts.Buttons) info.Buttons.push_back(b->GetCaption());
        info.Form = form;
        // Asked once the box is up, from inside its modal loop.
        PostThreadCall(GetCurrentThreadIdForWindows(), [form, info] {
            if (!GHook) return;
            TModalResult r = GHook(info);
            if (r != mrNone) form->ModalResult = r;
        });
    }
    TModalResult r = form->ShowModal();
    TComponent::Free(form);
    return r;
}

} // namespace

void SetMessageBoxHook(TMessageBoxHook Hook) { GHook = std::move(Hook); }

TForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    return Build(Msg, DlgType, Buttons, DefaultCaption(DlgType), -1).Form;
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    (void)HelpCtx;
    TDialogParts parts = Build(Msg, DlgType, Buttons, DefaultCaption(DlgType), -1);
    return RunDialog(parts, Msg, DlgType);
}

void ShowMessage(const std::string& Msg) {
    TDialogParts parts = Build(Msg, TMsgDlgType::mtCustom, mbOK, DefaultCaption(TMsgDlgType::mtCustom), -1);
    RunDialog(parts, Msg, TMsgDlgType::mtCustom);
}

int ShowMessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
    TMsgDlgButtons buttons;
    switch (Flags & 0xF) {
    case MB_OKCANCEL: buttons = mbOKCancel; break;
    case MB_ABORTRETRYIGNORE: buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: buttons = mbYesNoCancel; break;
    case MB_YESNO: buttons = mbYesNo; break;
    case MB_RETRYCANCEL: buttons = mbRetry | mbCancel; break;
    default: buttons = mbOK; break;
    }
    TMsgDlgType type;
    switch (Flags & 0xF0) {
    case MB_ICONERROR: type = TMsgDlgType::mtError; break;
    case MB_ICONQUESTION: type = TMsgDlgType::mtConfirmation; break;
    case MB_ICONWARNING: type = TMsgDlgType::mtWarning; break;
    case MB_ICONINFORMATION: type = TMsgDlgType::mtInformation; break;
    default: type = TMsgDlgType::mtCustom; break;
    }
    TDialogParts parts = Build(Text, type, buttons, Caption, int((Flags & 0xF00) >> 8));
    if (Flags & (MB_SYSTEMMODAL | MB_TOPMOST)) parts.Form->SetFormStyle(TFormStyle::fsStayOnTop);
    TModalResult r = RunDialog(parts, Text, type);
    // A box with only OK answers OK however it is closed.
    if (r == mrCancel && buttons == mbOK) return IDOK;
    return r;
}

} // namespace tess
