#pragma once
// The look-up combo: the pack's combo box that completes typed text from the
// first item starting with it (optionally from file and folder names), searches
// a drop-down list by the characters typed since the last navigation key, adds
// new texts to its items when the focus leaves (a history with a direction and
// a limit, optionally shared by like combos of one owner), keeps its items in
// an ini file or the registry, shows a modified text in its own colour, and can
// take Return as Tab.
//
// GetItemIndex is text-based: the first item equal to the field's text
// (regardless of case), -1 when there is none.

#include "ui/controls/kitcombo.h"

#include <functional>
#include <memory>
#include <string>

namespace tess::lucombo {

enum TLUStorage { stInifile, stRegistry };
enum TAutoHistoryDirection { ahdFirst, ahdLast };

// Where the items are kept.
class TLUPersist : public TPersistent {
public:
    bool Enable = false;
    TLUStorage Storage = stInifile;
    std::string Key;     // ini file name, or registry key
    std::string Section; // ini section, or registry subkey
    int Count = 0;       // items saved when MaxCount is on
    bool MaxCount = false;
    void Assign(TPersistent* Source) override;
};

using TAutoCompleteEvent =
    std::function<void(TObject* Sender, const std::string& UsrStr, std::string& AutoAdd, int idx)>;
using TEnterAcceptEvent = std::function<void(TObject* Sender, const std::string& Str, int idx, bool& accept)>;
using TAddToHistoryEvent = std::function<void(TObject* Sender, const std::string& Str)>;

class TLUCombo : public kitcombo::TKitComboBox {
public:
    explicit TLUCombo(TComponent* AOwner);
    ~TLUCombo() override;

    int GetItemIndex();
    // The item becomes the selection and the text; out of range clears both.
    // No change notification.
    void SetItemIndex(int Value);

    TLUPersist* GetPersist() const { return FPersist.get(); }
    void SetPersist(TLUPersist* Value) { FPersist->Assign(Value); }
    // Reads the items from the store (Persist.Enable); the store's errors raise.
    void LoadItems();
    // Writes the items to the store (Persist.Enable); the store's errors raise.
    void SaveItems();
    // Why the save when the window went failed; "" when it did not.
    const std::string& GetLastSaveError() const { return FLastSaveError; }

    TColor GetModifiedColor() const { return FModifiedColor; }
    void SetModifiedColor(TColor Value);
    bool GetModified() const { return FModified; }
    // The search buffer of a drop-down list (for tests and hints).
    const std::string& GetSearchBuffer() const { return FSearch; }

    uint32_t GetVersionNumber() const override;

    bool ReturnIsTab = false;
    bool AutoHistory = false;
    bool AutoSynchronize = false;
    bool FileLookup = false;
    bool MatchCase = false;
    bool MatchStart = true;
    int AutoHistoryLimit = 0;
    TAutoHistoryDirection AutoHistoryDirection = ahdFirst;
    bool ShowModified = false;

    TAutoCompleteEvent AutoComplete;
    TEnterAcceptEvent Accept;
    TAddToHistoryEvent OnAddToHistory;

    void WndProc(TMessage& Message) override;

protected:
    void Loaded() override;
    void Change() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void DoExit() override;

private:
    std::string Fold(const std::string& S) const;
    int IndexOfText(const std::string& S);
    void SetModifiedState(bool On);
    void CompleteFromFiles();
    void AddToHistory(const std::string& Text);
    void Synchronize();
    void SaveOnDestroy();
    bool FChanging = false;
    std::string FLastSaveError;
    bool FTyping = true;
    int FCompletedIndex = -1;
    int FTypedLength = 0;
    bool FCompletionPending = false;
    std::string FSearch;
    std::unique_ptr<TLUPersist> FPersist;
    bool FModified = false;
    TColor FModifiedColor = clHighlight;
    TColor FFontColorBefore = clWindowText;
    std::string FReferenceText;
};

} // namespace tess::lucombo
