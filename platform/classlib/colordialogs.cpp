#include "platform/classlib/colordialogs.h"

#include "platform/classlib/edits.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/rect.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <array>

namespace tess {

namespace {

constexpr TColor Rgb(uint32_t Hex) { return TColor(((Hex >> 16) & 0xFF) | (Hex & 0xFF00) | ((Hex & 0xFF) << 16)); }

constexpr std::array<uint32_t, 48> KBasic = {
    0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF, 0xFF0000, 0xFFFF00,
    0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF, 0x804040, 0xFF8040, 0x00FF00, 0x008080,
    0x004080, 0x8080FF, 0x800040, 0xFF0080, 0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0,
    0x800080, 0x8000FF, 0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
    0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x400040, 0xFFFFFF,
};
constexpr int KCustomCount = 16;

// Swatches in rows of eight; a click or the arrows select one.
class TColorGrid : public TCustomControl {
public:
    explicit TColorGrid(TComponent* AOwner) : TCustomControl(AOwner) {
        ControlStyle = csCaptureMouse | csClickEvents | csOpaque;
        FTabStop = true;
        FColor = clBtnFace;
    }
    static constexpr int KCellW = 24, KCellH = 20, KColumns = 8;
    std::vector<TColor> Colors;
    int ItemIndex = -1;
    TNotifyEvent OnChange;
    void Select(int Index) {
        if (Index < -1 || Index >= int(Colors.size())) return;
        if (Index == ItemIndex) return;
        ItemIndex = Index;
        Invalidate();
        if (Index >= 0 && OnChange) OnChange(this);
    }
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_GETDLGCODE) {
            Message.Result = DLGC_WANTARROWS;
            return;
        }
        if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
        TCustomControl::WndProc(Message);
    }

protected:
    void Paint() override {
        TCanvas* c = GetCanvas();
        if (c->GetHandle() == nullptr) return;
        c->GetBrush()->SetColor(clBtnFace);
        c->FillRect(GetClientRect());
        for (int i = 0; i < int(Colors.size()); ++i) {
            RECT r{(i % KColumns) * KCellW + 2, (i / KColumns) * KCellH + 2, 0, 0};
            r.right = r.left + KCellW - 4;
            r.bottom = r.top + KCellH - 4;
            RECT edge = r;
            DrawEdge(c->GetHandle(), &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            c->GetBrush()->SetColor(Colors[size_t(i)]);
            c->FillRect(edge);
            if (i == ItemIndex) {
                RECT f = RectInflate(r, 2, 2);
                c->GetBrush()->SetColor(clBlack);
                c->FrameRect(f);
                if (Focused()) {
                    InflateRect(&f, -1, -1);
                    DrawFocusRect(c->GetHandle(), &f);
                }
            }
        }
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        if (CanFocus() && !Focused()) SetFocus();
        int col = X / KCellW, row = Y / KCellH;
        if (Button == TMouseButton::mbLeft && X >= 0 && Y >= 0 && col < KColumns) Select(row * KColumns + col);
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    void KeyDown(WORD& Key, TShiftState Shift) override {
        int i = std::max(0, ItemIndex), n = int(Colors.size());
        switch (Key) {
        case VK_LEFT: i = std::max(0, i - 1); break;
        case VK_RIGHT: i = std::min(n - 1, i + 1); break;
        case VK_UP: i = i >= KColumns ? i - KColumns : i; break;
        case VK_DOWN: i = i + KColumns < n ? i + KColumns : i; break;
        default: TCustomControl::KeyDown(Key, Shift); return;
        }
        Select(i);
        Key = 0;
    }
};

// The colour chosen so far.
class TSwatch : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    TColor Value = clBlack;

protected:
    void Paint() override {
        TCanvas* c = GetCanvas();
        if (c->GetHandle() == nullptr) return;
        RECT r = GetClientRect();
        DrawEdge(c->GetHandle(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        c->GetBrush()->SetColor(Value);
        c->FillRect(r);
    }
};

std::string CustomKey(int Slot) { return std::string("Color") + char('A' + Slot); }

class TColorSession : public TColorDialogView {
public:
    explicit TColorSession(TColorDialog* Dialog);
    ~TColorSession() override { TComponent::Free(Form); }
    bool Accept() override {
        Form->ModalResult = mrOk;
        return true;
    }
    void Cancel() override { Form->ModalResult = mrCancel; }
    TColor Color() const override { return FColor; }
    bool SelectBasic(int Index) override {
        if (Index < 0 || Index >= int(FBasic->Colors.size())) return false;
        FBasic->Select(Index);
        return true;
    }
    void SetRGB(int R, int G, int B) override {
        FUpdating = true;
        FRed->SetText(std::to_string(R));
        FGreen->SetText(std::to_string(G));
        FBlue->SetText(std::to_string(B));
        FUpdating = false;
        FieldsChanged();
    }
    void AddCustom() override {
        FCustom->Colors[size_t(FNextCustom)] = FColor;
        FCustom->Invalidate();
        FNextCustom = (FNextCustom + 1) % KCustomCount;
    }
    std::vector<TColor> Custom() const override { return FCustom->Colors; }
    void WriteBack();

private:
    void SetColor(TColor Value, bool UpdateFields);
    void FieldsChanged();
    TColorDialog* FDialog;
    TColor FColor;
    int FNextCustom = 0;
    TColorGrid* FBasic = nullptr;
    TColorGrid* FCustom = nullptr;
    TEdit *FRed = nullptr, *FGreen = nullptr, *FBlue = nullptr;
    bool FUpdating = false;
    TSwatch* FSwatch = nullptr;
};

TColorSession::TColorSession(TColorDialog* Dialog) : FDialog(Dialog), FColor(ColorToRGB(Dialog->Color) & 0xFFFFFF) {
    Form = NewDialogForm(Dialog->Title.empty() ? "Color" : Dialog->Title, 212, 330);
    TForm* f = Form;
    auto label = [f](const std::string& Text, int X, int Y, int W) { return NewDialogLabel(f, Text, X, Y, W); };
    TLabel* basicLabel = label("&Basic colors:", 8, 6, 120);
    FBasic = new TColorGrid(f);
    for (uint32_t hex : KBasic) FBasic->Colors.push_back(Rgb(hex));
    FBasic->SetBounds(8, 22, TColorGrid::KCellW * 8, TColorGrid::KCellH * 6);
    FBasic->SetParent(f);
    basicLabel->SetFocusControl(FBasic);
    TLabel* customLabel = label("&Custom colors:", 8, 148, 120);
    FCustom = new TColorGrid(f);
    FCustom->Colors.assign(KCustomCount, clWhite);
    for (const std::string& entry : Dialog->CustomColors) {
        size_t eq = entry.find('=');
        if (eq != 6 || entry.compare(0, 5, "Color") != 0) continue;
        int slot = std::toupper(static_cast<unsigned char>(entry[5])) - 'A';
        int64_t v;
        if (slot < 0 || slot >= KCustomCount || !TryStrToInt64("$" + entry.substr(eq + 1), v)) continue;
        if (v >= 0 && v <= 0xFFFFFF) FCustom->Colors[size_t(slot)] = TColor(v);
    }
    FCustom->SetBounds(8, 164, TColorGrid::KCellW * 8, TColorGrid::KCellH * 2);
    FCustom->SetParent(f);
    customLabel->SetFocusControl(FCustom);
    auto field = [&](const std::string& Text, int X, int LabelWidth) {
        TLabel* l = label(Text, X, 214, LabelWidth);
        auto* e = new TEdit(f);
        l->SetFocusControl(e);
        e->SetBounds(X + LabelWidth, 210, 30, 21);
        e->SetMaxLength(3);
        e->SetParent(f);
        e->OnChange = [this](TObject*) {
            if (!FUpdating) FieldsChanged();
        };
        return e;
    };
    FRed = field("&Red:", 8, 28);
    FGreen = field("&Green:", 70, 40);
    FBlue = field("Bl&ue:", 144, 30);
    FSwatch = new TSwatch(f);
    FSwatch->SetBounds(8, 240, 60, 42);
    FSwatch->SetParent(f);
    auto* add = new TButton(f);
    add->SetCaption("&Add to Custom Colors");
    add->SetBounds(76, 250, 128, 23);
    add->OnClick = [this](TObject*) { AddCustom(); };
    add->SetParent(f);
    auto* ok = new TButton(f);
    ok->SetCaption("OK");
    ok->SetBounds(48, 298, 75, 23);
    ok->SetDefault(true);
    ok->ModalResult = mrOk;
    ok->SetParent(f);
    auto* cancel = new TButton(f);
    cancel->SetCaption("Cancel");
    cancel->SetBounds(129, 298, 75, 23);
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    cancel->SetParent(f);
    f->EndLoading();
    FBasic->OnChange = [this](TObject*) { SetColor(FBasic->Colors[size_t(FBasic->ItemIndex)], true); };
    FCustom->OnChange = [this](TObject*) { SetColor(FCustom->Colors[size_t(FCustom->ItemIndex)], true); };
    // The colour given starts selected in the grid when it is one of its cells.
    auto at = std::find(FBasic->Colors.begin(), FBasic->Colors.end(), FColor);
    if (at != FBasic->Colors.end()) FBasic->ItemIndex = int(at - FBasic->Colors.begin());
    SetColor(FColor, true);
    f->SetActiveControl(FBasic);
}

void TColorSession::SetColor(TColor Value, bool UpdateFields) {
    FColor = Value & 0xFFFFFF;
    FSwatch->Value = FColor;
    FSwatch->Invalidate();
    if (!UpdateFields) return;
    FUpdating = true;
    FRed->SetText(std::to_string(GetRValue(COLORREF(FColor))));
    FGreen->SetText(std::to_string(GetGValue(COLORREF(FColor))));
    FBlue->SetText(std::to_string(GetBValue(COLORREF(FColor))));
    FUpdating = false;
}

// Each field reads 0 to 255; anything else counts as the nearest bound, an empty one as 0.
void TColorSession::FieldsChanged() {
    auto read = [](TEdit* e) { return std::clamp(StrToIntDef(Trim(e->GetText()), 0), 0, 255); };
    SetColor(TColor(RGB(BYTE(read(FRed)), BYTE(read(FGreen)), BYTE(read(FBlue)))), false);
}

void TColorSession::WriteBack() {
    FDialog->Color = FColor;
    FDialog->CustomColors.clear();
    for (int i = 0; i < KCustomCount; ++i)
        FDialog->CustomColors.push_back(CustomKey(i) + "=" + IntToHex(int32_t(FCustom->Colors[size_t(i)]), 6));
}

} // namespace

const std::vector<TColor>& BasicColors() {
    static const std::vector<TColor> colors = [] {
        std::vector<TColor> v;
        for (uint32_t hex : KBasic) v.push_back(Rgb(hex));
        return v;
    }();
    return colors;
}

bool TColorDialog::Execute() {
    TColorSession session(this);
    if (OnShow) OnShow(this);
    bool ok = RunCommonDialog(session) == mrOk;
    if (ok) session.WriteBack();
    if (OnClose) OnClose(this);
    return ok;
}

} // namespace tess
