// TKitEdit: the look-up popup of matching entries and the storage of the text
// and look-up history.
#include "ui/controls/kitedit.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/sysutils.h"
#include "platform/window/controlmessages.h"

#include <algorithm>

namespace tess::kitedit {

namespace {

constexpr int LookupRowHeight = 12;

bool StartsWith(const std::string& S, const std::string& P) { return S.compare(0, P.size(), P) == 0; }

int TextWidthIn(TFont* Font, const std::string& Text) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return 0;
    HGDIOBJ old = SelectObject(dc, Font->GetHandle());
    SIZE sz{};
    GetTextExtentPoint32(dc, Text.c_str(), int(Text.size()), &sz);
    SelectObject(dc, old);
    DeleteDC(dc);
    return sz.cx;
}

// The popup's bottom-right corner that sizes it.
constexpr int GripSize = 10;

bool InGrip(HWND Popup, LPARAM ScreenPoint) {
    RECT r{};
    GetWindowRect(Popup, r);
    return GET_X_LPARAM(ScreenPoint) >= r.right - GripSize && GET_Y_LPARAM(ScreenPoint) >= r.bottom - GripSize &&
           GET_X_LPARAM(ScreenPoint) < r.right && GET_Y_LPARAM(ScreenPoint) < r.bottom;
}

// The list inside the popup: it leaves the popup's grip to the popup.
class TLookupList : public TListBox {
public:
    using TListBox::TListBox;
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_NCHITTEST && GetParent() != nullptr && GetParent()->HandleAllocated() &&
            InGrip(GetParent()->GetHandle(), Message.LParam)) {
            Message.Result = HTTRANSPARENT;
            return;
        }
        TListBox::WndProc(Message);
    }
};

} // namespace

std::vector<TLookupMatch> LookupMatches(const TLookupSettings& Settings, const std::string& Word) {
    std::vector<TLookupMatch> out;
    TStringList* list = Settings.GetDisplayList();
    const std::string key = Settings.CaseSensitive ? Word : AnsiUpperCase(Word);
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string entry = list->Get(i);
        if (StartsWith(Settings.CaseSensitive ? entry : AnsiUpperCase(entry), key)) out.push_back({entry, i});
    }
    // The list sorts as the class library's sorted lists do.
    std::stable_sort(out.begin(), out.end(),
                     [](const TLookupMatch& A, const TLookupMatch& B) { return AnsiCompareText(A.Text, B.Text) < 0; });
    return out;
}

TListHintWindow::TListHintWindow(TComponent* AOwner) : THintWindow(AOwner) {
    SetBounds(0, 0, 0, 0);
    ListControl = new TLookupList(this);
    ListControl->SetParent(this);
    ListControl->SetAlign(TAlign::alClient);
    ListControl->SetStyle(lbOwnerDrawFixed);
    ListControl->SetItemHeight(LookupRowHeight);
    ListControl->SetBorderStyle(TBorderStyle::bsNone);
    ListControl->SetCtl3D(false);
    ListControl->SetTabStop(true);
    ListControl->SetTabOrder(0);
}

void TListHintWindow::CreateParams(TCreateParams& Params) {
    THintWindow::CreateParams(Params);
    Params.WindowClass.style |= CS_DROPSHADOW;
    // Shown without activation, but a click activates it so its list takes the keys.
    Params.ExStyle &= ~DWORD(WS_EX_NOACTIVATE);
}

void TListHintWindow::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_NCHITTEST:
        if (InGrip(FHandle, Message.LParam)) {
            Message.Result = HTBOTTOMRIGHT;
            return;
        }
        break;
    case WM_ACTIVATE:
        THintWindow::WndProc(Message);
        if (LOWORD(Message.WParam) != WA_INACTIVE) {
            if (ListControl != nullptr && ListControl->HandleAllocated()) ::tess::SetFocus(ListControl->GetHandle());
        } else {
            ReleaseHandle();
        }
        return;
    default: break;
    }
    THintWindow::WndProc(Message);
}

bool TKitEdit::LookupShowing() const { return FLookupWindow != nullptr && FLookupWindow->GetVisible(); }

void TKitEdit::HideLookup() {
    if (FLookupWindow != nullptr && FLookupWindow->GetVisible()) FLookupWindow->ReleaseHandle();
}

void TKitEdit::UpdateLookup() {
    if (!FLookup->Enabled || FLookupWindow == nullptr) return;
    std::string v = GetText();
    std::string word = v;
    int start = 0;
    if (FLookup->Multi) {
        if (size_t p = v.rfind(FLookup->Separator); p != std::string::npos) {
            word = v.substr(p + 1);
            start = int(p + 1);
        }
    }
    if (int(word.size()) < FLookup->GetNumChars()) return HideLookup();
    std::vector<TLookupMatch> matches = LookupMatches(*FLookup, word);
    if (matches.empty()) return HideLookup();

    TListBox* list = FLookupWindow->ListControl;
    list->GetFont()->SetName("Arial");
    list->GetFont()->SetSize(8);
    list->SetColor(FLookup->Color);
    list->GetItems()->Clear();
    FLookupIndex.clear();
    int widest = 0;
    for (const TLookupMatch& m : matches) {
        list->GetItems()->Add(m.Text);
        FLookupIndex.push_back(m.Index);
        widest = std::max(widest, TextWidthIn(list->GetFont(), m.Text));
    }
    list->SetItemIndex(0);

    const int count = int(matches.size());
    const int rows = std::min(count, std::max(FLookup->DisplayCount, 1));
    const int height = rows * LookupRowHeight + 4;
    int width = std::max(widest, 50) + (count > FLookup->DisplayCount ? GetSystemMetrics(SM_CXHSCROLL) : 0) + 10;
    if (LookupShowing()) width = FLookupWindow->GetWidth();
    TPoint origin = ClientToScreen({0, 0});
    int x = 0;
    if (HandleAllocated()) {
        LRESULT r = SendMessage(FHandle, EM_POSFROMCHAR, WPARAM(int(GetPrefix().size()) + start), 0);
        if (r != -1) x = GET_X_LPARAM(r);
    }
    FLookupAt = {origin.x + x + 8, origin.y + GetHeight() - 6};
    FLookupWindow->ActivateHint(TRect{FLookupAt.x, FLookupAt.y, FLookupAt.x + width, FLookupAt.y + height}, "  ");
}

void TKitEdit::PickLookup() {
    if (FLookupWindow == nullptr) return;
    if (CanFocus() && !Focused()) SetFocus();
    HideLookup();
    TListBox* list = FLookupWindow->ListControl;
    int row = list->GetItemIndex();
    if (row < 0 || row >= int(FLookupIndex.size())) return;
    int i = FLookupIndex[size_t(row)];
    std::string value = list->GetItems()->Get(row);
    TStringList* values = FLookup->GetValueList();
    if (i >= 0 && i < values->GetCount() && !values->Get(i).empty()) value = values->Get(i);
    if (OnLookupSelect) OnLookupSelect(this, value);
    if (OnLookupIndexSelect) OnLookupIndexSelect(this, i, value);
    if (!FLookup->Multi) {
        SetText(value);
        SelectValue();
        return;
    }
    std::string v = GetText();
    size_t p = v.rfind(FLookup->Separator);
    std::string head = p == std::string::npos ? std::string() : v.substr(0, p + 1);
    SetText(head + value + FLookup->Separator);
    int end = int(GetText().size());
    SetSel(end, end);
}

// ---------------------------------------------------------------- storage

std::string TKitEdit::PersistFile() const {
    if (!FPersistence->Key.empty()) return FPersistence->Key;
    // Beside the program, whatever the current folder.
    std::string exe = Application != nullptr ? Application->ExeName : std::string();
    return ChangeFileExt(exe, ".INI");
}

// Load and save take the same defaults, so that what one writes the other finds.
std::string TKitEdit::PersistSection() const {
    return FPersistence->Section.empty() ? GetName() : FPersistence->Section;
}

namespace {

std::unique_ptr<TCustomIniFile> OpenStore(const TPersistence& P, const std::string& File) {
    if (P.Location == plRegistry) return std::make_unique<TRegistryIniFile>(File);
    return std::make_unique<TMemIniFile>(File);
}

} // namespace

void TKitEdit::LoadPersist() {
    if (!FPersistence->Enable) return;
    std::string section = PersistSection();
    if (section.empty()) return;
    auto ini = OpenStore(*FPersistence, PersistFile());
    if (FLookup->Enabled && FLookup->History) {
        int n = ini->ReadInteger(section, "LOOKUPCOUNT", 0);
        std::vector<std::string> displays, values;
        bool anyValue = false;
        for (int i = 1; i <= n; ++i) {
            std::string d = ini->ReadString(section, "LOOKUPDISPL" + std::to_string(i), "");
            std::string v = ini->ReadString(section, "LOOKUPVAL" + std::to_string(i), "");
            // A pair goes or stays whole, so each display keeps its value.
            if (d.empty()) continue;
            displays.push_back(d);
            values.push_back(v);
            anyValue = anyValue || !v.empty();
        }
        for (size_t i = 0; i < displays.size(); ++i) {
            FLookup->GetDisplayList()->Add(displays[i]);
            if (anyValue) FLookup->GetValueList()->Add(values[i]);
        }
    }
    std::string text = ini->ReadString(section, GetName(), "@");
    if (text != "@") SetWindowTextRaw(text);
}

void TKitEdit::SavePersist() {
    if (!FPersistence->Enable) return;
    std::string section = PersistSection();
    if (section.empty()) return;
    auto ini = OpenStore(*FPersistence, PersistFile());
    ini->WriteString(section, GetName(), FPrefix + GetText() + FSuffix);
    if (FLookup->Enabled && FLookup->History) {
        TStringList* d = FLookup->GetDisplayList();
        TStringList* v = FLookup->GetValueList();
        ini->WriteInteger(section, "LOOKUPCOUNT", d->GetCount());
        for (int i = 0; i < d->GetCount(); ++i) {
            ini->WriteString(section, "LOOKUPDISPL" + std::to_string(i + 1), d->Get(i));
            if (i < v->GetCount()) ini->WriteString(section, "LOOKUPVAL" + std::to_string(i + 1), v->Get(i));
        }
    }
    ini->UpdateFile();
}

} // namespace tess::kitedit
