#include "platform/classlib/fontdialogs.h"

#include "platform/classlib/dialogcontrols.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/stdctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/sysutils.h"

#include <algorithm>

namespace tess {

const std::vector<TNamedColor>& FontDialogColors() {
    static const std::vector<TNamedColor> colors = {
        {"Black", clBlack},   {"Maroon", clMaroon},   {"Green", clGreen}, {"Olive", clOlive},
        {"Navy", clNavy},     {"Purple", clPurple},   {"Teal", clTeal},   {"Gray", clGray},
        {"Silver", clSilver}, {"Red", clRed},         {"Lime", clLime},   {"Yellow", clYellow},
        {"Blue", clBlue},     {"Fuchsia", clFuchsia}, {"Aqua", clAqua},   {"White", clWhite},
    };
    return colors;
}

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}

TFontDialog::~TFontDialog() = default;

namespace {

constexpr int KSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr const char* KStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
constexpr int KMaxSize = 1638; // the largest point size a font height can hold here

// The chosen font drawn in a sunken box.
class TFontSample : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    const TFont* Sample = nullptr;

protected:
    void Paint() override {
        TCanvas* c = GetCanvas();
        if (c->GetHandle() == nullptr || Sample == nullptr) return;
        RECT r = GetClientRect();
        DrawEdge(c->GetHandle(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        c->GetBrush()->SetColor(clBtnFace);
        c->FillRect(r);
        TFont f;
        f.Assign(const_cast<TFont*>(Sample));
        c->SetFont(&f);
        c->GetBrush()->SetStyle(bsClear);
        DrawText(c->GetHandle(), "AaBbYyZz", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
};

class TFontSession : public TFontDialogView {
public:
    explicit TFontSession(TFontDialog* Dialog);
    ~TFontSession() override { TComponent::Free(Form); }
    bool Accept() override;
    void Cancel() override { Form->ModalResult = mrCancel; }
    std::vector<std::string> Families() const override { return FFamilies; }
    const TFont& Font() const override { return FFont; }
    bool SelectFamily(const std::string& Name) override;
    bool SetSize(int Points) override;
    void SetStyle(TFontStyles Style) override;
    bool SetColor(TColor Color) override;

private:
    void Changed();
    bool SizeAllowed(int Points) const {
        if (Points < 1 || Points > KMaxSize) return false;
        if (!(FDialog->Options & fdLimitSize)) return true;
        return (FDialog->MinFontSize <= 0 || Points >= FDialog->MinFontSize) &&
               (FDialog->MaxFontSize <= 0 || Points <= FDialog->MaxFontSize);
    }
    TFontDialog* FDialog;
    TFont FFont;
    std::vector<std::string> FFamilies;
    std::vector<TColor> FColors;
    bool FUpdating = false;
    TDialogList* FFamilyList = nullptr;
    TDialogList* FStyleList = nullptr;
    TEdit* FSizeField = nullptr;
    TDialogList* FSizeList = nullptr;
    TCheckBox* FStrike = nullptr;
    TCheckBox* FUnderline = nullptr;
    TDialogList* FColorList = nullptr;
    TFontSample* FSample = nullptr;
};

TFontSession::TFontSession(TFontDialog* Dialog) : FDialog(Dialog) {
    FFont.Assign(Dialog->GetFont());
    FFamilies = GetInstalledFontFamilies();
    Form = NewDialogForm(Dialog->Title.empty() ? "Font" : Dialog->Title, 470, 300);
    TForm* f = Form;
    auto label = [f](const std::string& Text, int X, int Y, int W) { return NewDialogLabel(f, Text, X, Y, W); };
    auto list = [&](int X, int Y, int W, int H) {
        auto* l = new TDialogList(f);
        l->SetBounds(X, Y, W, H);
        l->SetParent(f);
        return l;
    };
    FFamilyList = list(8, 22, 180, 150);
    label("&Font:", 8, 6, 120)->SetFocusControl(FFamilyList);
    FStyleList = list(196, 22, 110, 150);
    label("Font st&yle:", 196, 6, 110)->SetFocusControl(FStyleList);
    FSizeField = new TEdit(f);
    FSizeField->SetBounds(314, 22, 60, 21);
    FSizeField->SetParent(f);
    label("&Size:", 314, 6, 60)->SetFocusControl(FSizeField);
    FSizeList = list(314, 46, 60, 126);

    std::vector<TDialogList::TItem> rows;
    for (auto& fam : FFamilies) rows.push_back({fam, 0, false});
    FFamilyList->SetItems(rows);
    rows.clear();
    for (const char* s : KStyles) rows.push_back({s, 0, false});
    FStyleList->SetItems(rows);
    rows.clear();
    for (int s : KSizes)
        if (SizeAllowed(s)) rows.push_back({std::to_string(s), 0, false});
    FSizeList->SetItems(rows);

    if (Dialog->Options & fdEffects) {
        label("Effects", 8, 182, 80);
        FStrike = new TCheckBox(f);
        FStrike->SetCaption("Stri&keout");
        FStrike->SetBounds(16, 200, 90, 17);
        FStrike->SetParent(f);
        FUnderline = new TCheckBox(f);
        FUnderline->SetCaption("&Underline");
        FUnderline->SetBounds(16, 220, 90, 17);
        FUnderline->SetParent(f);
        FColorList = list(110, 200, 78, 60);
        label("&Color:", 110, 182, 80)->SetFocusControl(FColorList);
        for (const TNamedColor& c : FontDialogColors()) FColors.push_back(c.Color);
        TColor own = ColorToRGB(FFont.GetColor()) & 0xFFFFFF;
        rows.clear();
        for (const TNamedColor& c : FontDialogColors()) rows.push_back({c.Name, 0, false});
        if (std::find(FColors.begin(), FColors.end(), own) == FColors.end()) {
            FColors.push_back(own);
            rows.push_back({"Custom", 0, false});
        }
        FColorList->SetItems(rows);
    }
    label("Sample", 196, 182, 80);
    FSample = new TFontSample(f);
    FSample->Sample = &FFont;
    FSample->SetBounds(196, 200, 178, 60);
    FSample->SetParent(f);

    auto* ok = new TButton(f);
    ok->SetCaption("OK");
    ok->SetBounds(387, 22, 75, 23);
    ok->SetDefault(true);
    ok->OnClick = [this](TObject*) { Accept(); };
    ok->SetParent(f);
    auto* cancel = new TButton(f);
    cancel->SetCaption("Cancel");
    cancel->SetBounds(387, 50, 75, 23);
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    cancel->SetParent(f);
    f->EndLoading();

    // The lists and fields show the font given.
    FFamilyList->SetItemIndex(FFamilyList->IndexOf(FFont.GetName()));
    TFontStyles st = FFont.GetStyle();
    FStyleList->SetItemIndex(((st & fsBold) ? 2 : 0) + ((st & fsItalic) ? 1 : 0));
    FSizeField->SetText(std::to_string(FFont.GetSize()));
    FSizeList->SetItemIndex(FSizeList->IndexOf(std::to_string(FFont.GetSize())));
    if (FStrike != nullptr) {
        FStrike->SetChecked(st & fsStrikeOut);
        FUnderline->SetChecked(st & fsUnderline);
        auto at = std::find(FColors.begin(), FColors.end(), ColorToRGB(FFont.GetColor()) & 0xFFFFFF);
        FColorList->SetItemIndex(int(at - FColors.begin()));
    }

    FFamilyList->OnChange = [this](TObject*) {
        int i = FFamilyList->GetItemIndex();
        if (!FUpdating && i >= 0) SelectFamily(FFamilies[size_t(i)]);
    };
    auto styleChanged = [this](TObject*) {
        if (FUpdating) return;
        int i = std::max(0, FStyleList->GetItemIndex());
        TFontStyles s = (i & 2 ? fsBold : 0) | (i & 1 ? fsItalic : 0);
        if (FStrike != nullptr && FStrike->GetChecked()) s |= fsStrikeOut;
        if (FUnderline != nullptr && FUnderline->GetChecked()) s |= fsUnderline;
        FFont.SetStyle(s);
        Changed();
    };
    FStyleList->OnChange = styleChanged;
    if (FStrike != nullptr) {
        FStrike->OnClick = styleChanged;
        FUnderline->OnClick = styleChanged;
        FColorList->OnChange = [this](TObject*) {
            int i = FColorList->GetItemIndex();
            if (!FUpdating && i >= 0) SetColor(FColors[size_t(i)]);
        };
    }
    FSizeList->OnChange = [this](TObject*) {
        int i = FSizeList->GetItemIndex();
        if (!FUpdating && i >= 0) SetSize(StrToIntDef(FSizeList->GetItems()[size_t(i)].Text, 0));
    };
    FSizeField->OnChange = [this](TObject*) {
        int v;
        if (!FUpdating && TryStrToInt(Trim(FSizeField->GetText()), v) && SizeAllowed(v)) {
            FFont.SetSize(v);
            FUpdating = true;
            FSizeList->SetItemIndex(FSizeList->IndexOf(std::to_string(v)));
            FUpdating = false;
            Changed();
        }
    };
    f->SetActiveControl(FFamilyList);
}

void TFontSession::Changed() { FSample->Invalidate(); }

bool TFontSession::SelectFamily(const std::string& Name) {
    auto at = std::find_if(FFamilies.begin(), FFamilies.end(), [&](const std::string& f) { return SameText(f, Name); });
    if (at == FFamilies.end()) return false;
    FFont.SetName(*at);
    FUpdating = true;
    FFamilyList->SetItemIndex(int(at - FFamilies.begin()));
    FUpdating = false;
    Changed();
    return true;
}

bool TFontSession::SetSize(int Points) {
    if (!SizeAllowed(Points)) return false;
    FFont.SetSize(Points);
    FUpdating = true;
    FSizeField->SetText(std::to_string(Points));
    FSizeList->SetItemIndex(FSizeList->IndexOf(std::to_string(Points)));
    FUpdating = false;
    Changed();
    return true;
}

void TFontSession::SetStyle(TFontStyles Style) {
    if (!(FDialog->Options & fdEffects)) Style &= ~(fsStrikeOut | fsUnderline);
    FFont.SetStyle(Style);
    FUpdating = true;
    FStyleList->SetItemIndex(((Style & fsBold) ? 2 : 0) + ((Style & fsItalic) ? 1 : 0));
    if (FStrike != nullptr) {
        FStrike->SetChecked(Style & fsStrikeOut);
        FUnderline->SetChecked(Style & fsUnderline);
    }
    FUpdating = false;
    Changed();
}

bool TFontSession::SetColor(TColor Color) {
    if (FColorList == nullptr) return false;
    Color = ColorToRGB(Color) & 0xFFFFFF;
    auto at = std::find(FColors.begin(), FColors.end(), Color);
    if (at == FColors.end()) return false;
    FFont.SetColor(Color);
    FUpdating = true;
    FColorList->SetItemIndex(int(at - FColors.begin()));
    FUpdating = false;
    Changed();
    return true;
}

// A size typed but not taken is refused with its reason, and the dialog stays.
bool TFontSession::Accept() {
    int v;
    std::string text = Trim(FSizeField->GetText());
    if (!TryStrToInt(text, v)) {
        ShowMessageBox("Size must be a number.", Form->GetCaption(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!SizeAllowed(v)) {
        int lo = (FDialog->Options & fdLimitSize) && FDialog->MinFontSize > 0 ? FDialog->MinFontSize : 1;
        int hi = (FDialog->Options & fdLimitSize) && FDialog->MaxFontSize > 0 ? FDialog->MaxFontSize : KMaxSize;
        ShowMessageBox("Size must be between " + std::to_string(lo) + " and " + std::to_string(hi) + " points.",
                       Form->GetCaption(), MB_OK | MB_ICONWARNING);
        return false;
    }
    FFont.SetSize(v);
    Form->ModalResult = mrOk;
    return true;
}

} // namespace

bool TFontDialog::Execute() {
    TFontSession session(this);
    if (OnShow) OnShow(this);
    bool ok = RunCommonDialog(session) == mrOk;
    if (ok) {
        // The height form (negative for a character height) stays as it came in
        // when the size was kept.
        TFont chosen;
        chosen.Assign(const_cast<TFont*>(&session.Font()));
        if (chosen.GetSize() == FFont->GetSize()) chosen.SetHeight(FFont->GetHeight());
        FFont->Assign(&chosen);
    }
    if (OnClose) OnClose(this);
    return ok;
}

} // namespace tess
