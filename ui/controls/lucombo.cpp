#include "ui/controls/lucombo.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/sysutils.h"
#include "platform/window/controlmessages.h"
#include "platform/window/window.h"
#include "ui/controls/keychars.h"

#include <algorithm>

namespace tess::lucombo {

namespace {
constexpr uint32_t kVersion = (2u << 24) | (3u << 16);
constexpr size_t kMaxCompletion = 255;
// Posted to itself: a refused exit takes the focus back once the move is over.
constexpr UINT kTakeFocusBack = WM_APP + 0x127;

bool StartsWith(const std::string& S, const std::string& Prefix) {
    return S.size() >= Prefix.size() && S.compare(0, Prefix.size(), Prefix) == 0;
}

std::unique_ptr<TCustomIniFile> OpenStore(const TLUPersist& P) {
    if (P.Storage == stRegistry) return std::make_unique<TRegistryIniFile>(P.Key);
    return std::make_unique<TIniFile>(P.Key);
}
} // namespace

void TLUPersist::Assign(TPersistent* Source) {
    auto* p = dynamic_cast<TLUPersist*>(Source);
    if (p == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    Enable = p->Enable;
    Storage = p->Storage;
    Key = p->Key;
    Section = p->Section;
    Count = p->Count;
    MaxCount = p->MaxCount;
}

TLUCombo::TLUCombo(TComponent* AOwner) : TKitComboBox(AOwner), FPersist(std::make_unique<TLUPersist>()) {}

TLUCombo::~TLUCombo() {
    // The window goes with the base class, past this class's handlers: save now.
    if (HandleAllocated()) SaveOnDestroy();
}

uint32_t TLUCombo::GetVersionNumber() const { return kVersion; }

std::string TLUCombo::Fold(const std::string& S) const { return MatchCase ? S : AnsiUpperCase(S); }

int TLUCombo::IndexOfText(const std::string& S) {
    std::string u = AnsiUpperCase(S);
    TStrings* items = GetItems();
    for (int i = 0; i < items->GetCount(); ++i)
        if (AnsiUpperCase(items->Get(i)) == u) return i;
    return -1;
}

int TLUCombo::GetItemIndex() { return IndexOfText(GetText()); }

void TLUCombo::SetItemIndex(int Value) {
    if (HandleAllocated()) SendMessage(GetHandle(), CB_SETCURSEL, WPARAM(Value), 0);
    else TKitComboBox::SetItemIndex(Value);
}

void TLUCombo::SetModifiedColor(TColor Value) {
    FModifiedColor = Value;
    Invalidate();
}

void TLUCombo::SetModifiedState(bool On) {
    if (On == FModified) return;
    FModified = On;
    if (On) {
        FFontColorBefore = GetFont()->GetColor();
        if (ShowModified) GetFont()->SetColor(FModifiedColor);
    } else {
        if (ShowModified) GetFont()->SetColor(FFontColorBefore);
        FReferenceText = GetText();
    }
}

void TLUCombo::Change() {
    TKitComboBox::Change();
    if (HasState(csDesigning) || !FTyping || FChanging) return;
    FChanging = true;
    TScopeGuard done([this] { FChanging = false; });
    std::string text = GetText();
    SetModifiedState(text != FReferenceText);
    std::string u = Fold(text);
    int selStart = std::clamp(GetSelStart(), 0, int(u.size()));
    std::string typed = u.substr(0, size_t(selStart));
    if (typed.empty()) return;
    TStrings* items = GetItems();
    for (int i = 0; i < items->GetCount(); ++i) {
        std::string item = items->Get(i);
        if (!StartsWith(Fold(item), u)) continue;
        std::string user = text.substr(0, typed.size());
        std::string completion = item.substr(std::min(item.size(), typed.size()), kMaxCompletion);
        if (AutoComplete) AutoComplete(this, user, completion, i);
        SetItemIndex(i);
        FCompletedIndex = i;
        FTypedLength = int(typed.size());
        FCompletionPending = true;
        SetText(user + completion);
        SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(FTypedLength, -1));
        return;
    }
    if (!text.empty() && FileLookup) CompleteFromFiles();
}

// The first file-system entry that starts with the text completes it.
void TLUCombo::CompleteFromFiles() {
    std::string text = GetText();
    TSearchRec f;
    if (FindFirst(text + "*", faAnyFile, f) != 0) return;
    TScopeGuard close([&] { FindClose(f); });
    size_t cut = text.find_last_of("/:");
    std::string head = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    std::string tail = text.substr(head.size());
    bool starts = tail.empty() || StartsWith(AnsiUpperCase(f.Name), AnsiUpperCase(tail));
    if (!starts || StartsWith(f.Name, ".")) return;
    SetText(head + f.Name);
    SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(int(text.size()), -1));
}

void TLUCombo::KeyDown(WORD& Key, TShiftState Shift) {
    switch (Key) {
    case VK_BACK:
    case VK_ESCAPE:
    case VK_DELETE:
        FTyping = false;
        FSearch.clear();
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: FSearch.clear(); break;
    case VK_RETURN:
        FTyping = false;
        if (ReturnIsTab) {
            if (GetDroppedDown()) {
                FCompletedIndex = GetItemIndex();
                SetDroppedDown(false);
                SetItemIndex(FCompletedIndex);
            }
            Key = 0;
            PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
        } else {
            int i = GetItemIndex();
            if (i >= 0) {
                SetItemIndex(i);
                Change();
            }
        }
        break;
    default:
        FTyping = true;
        FSearch += KeyToCharsNow(Key);
        break;
    }
    TKitComboBox::KeyDown(Key, Shift);
}

void TLUCombo::KeyPress(char& Key) {
    TKitComboBox::KeyPress(Key);
    if (Key == '\r' && ReturnIsTab) Key = 0;
}

void TLUCombo::KeyUp(WORD& Key, TShiftState Shift) {
    if (!(Key == VK_RETURN && ReturnIsTab)) TKitComboBox::KeyUp(Key, Shift);
    if (FCompletionPending && GetStyle() == csDropDown) {
        SetItemIndex(FCompletedIndex);
        SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(FTypedLength, -1));
        FCompletionPending = false;
    }
    if (GetStyle() == csDropDownList && !FSearch.empty()) {
        std::string s = Fold(FSearch);
        TStrings* items = GetItems();
        for (int i = 0; i < items->GetCount(); ++i) {
            std::string item = Fold(items->Get(i));
            if (MatchStart ? StartsWith(item, s) : item.find(s) != std::string::npos) {
                SetItemIndex(i);
                break;
            }
        }
    }
}

void TLUCombo::AddToHistory(const std::string& Text) {
    TStrings* items = GetItems();
    bool full = AutoHistoryLimit > 0 && items->GetCount() >= AutoHistoryLimit;
    if (AutoHistoryDirection == ahdLast) {
        if (full) items->Delete(0);
        items->Add(Text);
    } else {
        if (full) items->Delete(items->GetCount() - 1);
        items->Insert(0, Text);
    }
    if (OnAddToHistory) OnAddToHistory(this, Text);
    if (AutoSynchronize) Synchronize();
}

// Like combos of the same owner and store share the history.
void TLUCombo::Synchronize() {
    TComponent* owner = GetOwner();
    if (owner == nullptr) return;
    for (int i = 0; i < owner->GetComponentCount(); ++i) {
        auto* other = dynamic_cast<TLUCombo*>(owner->GetComponent(i));
        if (other == nullptr || other == this || !other->AutoHistory || !other->AutoSynchronize) continue;
        if (other->FPersist->Key != FPersist->Key || other->FPersist->Section != FPersist->Section) continue;
        other->GetItems()->Assign(GetItems());
    }
}

void TLUCombo::DoExit() {
    std::string text = GetText();
    bool accept = true;
    int idx = IndexOfText(text);
    if (Accept) Accept(this, text, idx, accept);
    if (!accept) {
        PostMessage(GetHandle(), kTakeFocusBack, 0, 0);
        return;
    }
    if (AutoHistory && !text.empty() && idx < 0) AddToHistory(text);
    TKitComboBox::DoExit();
}

void TLUCombo::Loaded() {
    TKitComboBox::Loaded();
    if (!HasState(csDesigning)) LoadItems();
}

void TLUCombo::LoadItems() {
    if (!FPersist->Enable) return;
    std::unique_ptr<TCustomIniFile> ini = OpenStore(*FPersist);
    TStrings* items = GetItems();
    items->Clear();
    for (int k = 1;; ++k) {
        std::string s = ini->ReadString(FPersist->Section, "Item" + std::to_string(k), "");
        if (s.empty()) break;
        items->Add(s);
    }
}

void TLUCombo::SaveItems() {
    if (!FPersist->Enable) return;
    std::unique_ptr<TCustomIniFile> ini = OpenStore(*FPersist);
    ini->EraseSection(FPersist->Section);
    TStrings* items = GetItems();
    int count = items->GetCount();
    int n = count, skipped = 0;
    if (FPersist->MaxCount) {
        n = std::max(0, FPersist->Count);
        if (n < count) skipped = count - n;
    }
    for (int k = 1; k <= n; ++k) {
        int i = k - 1 + skipped;
        ini->WriteString(FPersist->Section, "Item" + std::to_string(k), i < count ? items->Get(i) : std::string());
    }
    ini->UpdateFile();
}

// A store that cannot be written must not throw out of the window's
// destruction; the reason is kept for the caller.
void TLUCombo::SaveOnDestroy() {
    if (HasState(csDesigning) || !FPersist->Enable) return;
    try {
        SaveItems();
        FLastSaveError.clear();
    } catch (const EIniFileException& e) {
        FLastSaveError = e.Message;
    }
}

void TLUCombo::WndProc(TMessage& Message) {
    if (Message.Msg == kTakeFocusBack) {
        if (CanFocus()) SetFocus();
        return;
    }
    if (Message.Msg == WM_DESTROY) SaveOnDestroy();
    TKitComboBox::WndProc(Message);
}

} // namespace tess::lucombo
