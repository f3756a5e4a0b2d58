#include "platform/sys/lists.h"

#include "platform/sys/exception.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <numeric>

namespace tess {

namespace {
constexpr const char* kListIndexError = "List index out of bounds (%d)";
constexpr const char* kListCountError = "List count out of bounds (%d)";
constexpr const char* kListCapacityError = "List capacity out of bounds (%d)";
constexpr const char* kDuplicateString = "String list does not allow duplicates";
constexpr const char* kSortedListError = "Operation not allowed on sorted list";

[[noreturn]] void ListError(const char* msg, int data) { throw EListError(Format(msg, data)); }
} // namespace

// ---- TList

TList::~TList() { Clear(); }

void TList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) ListError(kListIndexError, Index);
}

void TList::Grow() {
    int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    SetCapacity(FCapacity + delta);
}

int TList::Add(void* Item) {
    int index = GetCount();
    if (index == FCapacity) Grow();
    FItems.push_back(Item);
    if (Item) Notify(Item, TListNotification::lnAdded);
    return index;
}

void TList::Insert(int Index, void* Item) {
    if (Index < 0 || Index > GetCount()) ListError(kListIndexError, Index);
    if (GetCount() == FCapacity) Grow();
    FItems.insert(FItems.begin() + Index, Item);
    if (Item) Notify(Item, TListNotification::lnAdded);
}

void TList::Delete(int Index) {
    CheckIndex(Index);
    void* item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    if (item) Notify(item, TListNotification::lnDeleted);
}

int TList::Remove(void* Item) {
    int index = IndexOf(Item);
    if (index >= 0) Delete(index);
    return index;
}

void* TList::Extract(void* Item) {
    int index = IndexOf(Item);
    if (index < 0) return nullptr;
    FItems.erase(FItems.begin() + index);
    Notify(Item, TListNotification::lnExtracted);
    return Item;
}

int TList::IndexOf(void* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Clear() {
    SetCount(0);
    SetCapacity(0);
}

void TList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    void* item = FItems[static_cast<size_t>(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
}

void TList::Pack() {
    for (int i = GetCount() - 1; i >= 0; --i)
        if (FItems[static_cast<size_t>(i)] == nullptr) FItems.erase(FItems.begin() + i);
}

void TList::Sort(const TListSortCompare& Compare) {
    if (!Compare || GetCount() < 2) return;
    std::stable_sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

void* TList::Get(int Index) const {
    CheckIndex(Index);
    return FItems[static_cast<size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
    CheckIndex(Index);
    void* old = FItems[static_cast<size_t>(Index)];
    if (old == Item) return;
    FItems[static_cast<size_t>(Index)] = Item;
    if (old) Notify(old, TListNotification::lnDeleted);
    if (Item) Notify(Item, TListNotification::lnAdded);
}

void TList::SetCount(int NewCount) {
    if (NewCount < 0) ListError(kListCountError, NewCount);
    if (NewCount > FCapacity) SetCapacity(NewCount);
    if (NewCount > GetCount()) {
        FItems.resize(static_cast<size_t>(NewCount), nullptr);
    } else {
        for (int i = GetCount() - 1; i >= NewCount; --i) Delete(i);
    }
}

void TList::SetCapacity(int NewCapacity) {
    if (NewCapacity < GetCount()) ListError(kListCapacityError, NewCapacity);
    FCapacity = NewCapacity;
    if (NewCapacity == 0) std::vector<void*>().swap(FItems);
    else FItems.reserve(static_cast<size_t>(NewCapacity));
}

// ---- TStrings

void TStrings::Error(const char* Msg, int Data) const { throw EStringListError(Format(Msg, Data)); }

int TStrings::Add(const std::string& S) {
    int index = GetCount();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
    int index = Add(S);
    PutObject(index, AObject);
    return index;
}

void TStrings::AddStrings(TStrings* Strings) {
    if (!Strings) return;
    BeginUpdate();
    try {
        // The count is taken once, so adding a list to itself doubles it instead of looping.
        const int count = Strings->GetCount();
        for (int i = 0; i < count; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(TPersistent* Source) {
    auto* src = dynamic_cast<TStrings*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    if (src == this) return;
    BeginUpdate();
    try {
        Clear();
        Delimiter = src->Delimiter;
        QuoteChar = src->QuoteChar;
        NameValueSeparator = src->NameValueSeparator;
        StrictDelimiter = src->StrictDelimiter;
        LineBreak = src->LineBreak;
        AddStrings(src);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::BeginUpdate() {
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::Exchange(int Index1, int Index2) {
    BeginUpdate();
    try {
        std::string s = Get(Index1);
        TObject* o = GetObject(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, s);
        PutObject(Index2, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

int TStrings::IndexOf(const std::string& S) const {
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), S) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(const std::string& Name) const {
    for (int i = 0; i < GetCount(); ++i) {
        std::string s = Get(i);
        size_t p = s.find(NameValueSeparator);
        if (p != std::string::npos && CompareStrings(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    BeginUpdate();
    try {
        std::string s = Get(CurIndex);
        TObject* o = GetObject(CurIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, s, o);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

bool TStrings::Equals(TStrings* Strings) const {
    if (!Strings || Strings->GetCount() != GetCount()) return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

void TStrings::Put(int Index, const std::string& S) {
    TObject* o = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, o);
}

TObject* TStrings::GetObject(int) const { return nullptr; }

void TStrings::PutObject(int, TObject*) {}

int TStrings::CompareStrings(const std::string& S1, const std::string& S2) const { return AnsiCompareText(S1, S2); }

std::string TStrings::GetText() const {
    std::string r;
    for (int i = 0; i < GetCount(); ++i) {
        r += Get(i);
        r += LineBreak;
    }
    return r;
}

void TStrings::SetText(std::string_view Value) {
    BeginUpdate();
    try {
        Clear();
        size_t i = 0;
        const size_t n = Value.size();
        while (i < n) {
            size_t start = i;
            while (i < n && Value[i] != '\n' && Value[i] != '\r') ++i;
            Add(std::string(Value.substr(start, i - start)));
            if (i < n && Value[i] == '\r') ++i;
            if (i < n && Value[i] == '\n') ++i;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

namespace {
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

std::string JoinDelimited(const TStrings& list, char delim, char quote, bool strict) {
    int count = list.GetCount();
    if (count == 1 && list.Get(0).empty()) return std::string(2, quote);
    std::string r;
    for (int i = 0; i < count; ++i) {
        std::string s = list.Get(i);
        bool needsQuote = std::any_of(s.begin(), s.end(), [&](char c) {
            return c == quote || c == delim || (!strict && static_cast<unsigned char>(c) <= ' ');
        });
        if (i > 0) r += delim;
        r += needsQuote ? AnsiQuotedStr(s, quote) : s;
    }
    return r;
}

void SplitDelimited(TStrings& list, std::string_view value, char delim, char quote, bool strict) {
    // A NUL ends the text, as it would end a C string.
    size_t nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
    const char* p = value.data();
    const char* end = value.data() + value.size();
    auto skipBlanks = [&] {
        if (!strict)
            while (p < end && IsBlank(*p)) ++p;
    };
    list.BeginUpdate();
    try {
        list.Clear();
        skipBlanks();
        while (p < end) {
            std::string s;
            if (*p == quote) {
                s = AnsiExtractQuotedStr(p, end, quote);
            } else {
                const char* start = p;
                while (p < end && (strict || static_cast<unsigned char>(*p) > ' ') && *p != delim) ++p;
                s.assign(start, static_cast<size_t>(p - start));
            }
            list.Add(s);
            skipBlanks();
            if (p < end && *p == delim) {
                if (p + 1 == end) list.Add("");
                ++p;
                skipBlanks();
            }
        }
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}
} // namespace

std::string TStrings::GetDelimitedText() const { return JoinDelimited(*this, Delimiter, QuoteChar, StrictDelimiter); }

void TStrings::SetDelimitedText(std::string_view Value) {
    SplitDelimited(*this, Value, Delimiter, QuoteChar, StrictDelimiter);
}

std::string TStrings::GetCommaText() const { return JoinDelimited(*this, ',', '"', false); }

void TStrings::SetCommaText(std::string_view Value) { SplitDelimited(*this, Value, ',', '"', false); }

std::string TStrings::GetName(int Index) const {
    std::string s = Get(Index);
    size_t p = s.find(NameValueSeparator);
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::GetValue(const std::string& Name) const {
    int i = IndexOfName(Name);
    if (i < 0) return {};
    std::string s = Get(i);
    return s.substr(s.find(NameValueSeparator) + 1);
}

void TStrings::SetValue(const std::string& Name, const std::string& Value) {
    int i = IndexOfName(Name);
    if (!Value.empty()) {
        std::string line = Name + NameValueSeparator + Value;
        if (i < 0) Add(line);
        else Put(i, line);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStrings::GetValueFromIndex(int Index) const {
    if (Index < 0) return {};
    std::string s = Get(Index);
    size_t p = s.find(NameValueSeparator);
    // A line without a separator has no value (not its text minus one character).
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

void TStrings::SetValueFromIndex(int Index, const std::string& Value) {
    if (!Value.empty()) {
        if (Index < 0) Index = Add("");
        Put(Index, GetName(Index) + NameValueSeparator + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

void TStrings::LoadFromStream(TStream* Stream) {
    int64_t size = Stream->GetSize() - Stream->GetPosition();
    std::string text(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    if (!text.empty()) text.resize(static_cast<size_t>(Stream->Read(text.data(), static_cast<int64_t>(text.size()))));
    std::string_view v = text;
    if (v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
    SetText(v);
}

void TStrings::SaveToStream(TStream* Stream) const {
    std::string text = GetText();
    Stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& FileName) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TStrings::SaveToFile(const std::string& FileName) const {
    TFileStream f(FileName, fmCreate);
    SaveToStream(&f);
}

// ---- TStringList

TStringList::~TStringList() {
    OnChange = nullptr;
    OnChanging = nullptr;
    if (FOwnsObjects)
        for (auto& item : FList) delete item.Object;
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error(kListIndexError, Index);
}

void TStringList::Changed() {
    if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating) Changing();
    else Changed();
}

int TStringList::CompareStrings(const std::string& S1, const std::string& S2) const {
    return FCaseSensitive ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* AObject) {
    int index;
    if (!FSorted) {
        index = GetCount();
    } else if (Find(S, index)) {
        switch (Duplicates) {
        case dupIgnore: return index;
        case dupError: throw EStringListError(kDuplicateString);
        case dupAccept:
            // After the equal strings already there, so equal strings keep their order.
            while (index < GetCount() && CompareStrings(FList[static_cast<size_t>(index)].S, S) == 0) ++index;
            break;
        }
    }
    InsertItem(index, S, AObject);
    return index;
}

void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject) {
    Changing();
    FList.insert(FList.begin() + Index, Item{S, AObject});
    Changed();
}

void TStringList::Clear() {
    if (FList.empty()) return;
    Changing();
    std::vector<Item> old;
    old.swap(FList);
    if (FOwnsObjects)
        for (auto& item : old) delete item.Object;
    Changed();
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    TObject* o = FList[static_cast<size_t>(Index)].Object;
    FList.erase(FList.begin() + Index);
    if (FOwnsObjects) delete o;
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
    Changed();
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
    if (FSorted) throw EStringListError(kSortedListError);
    if (Index < 0 || Index > GetCount()) Error(kListIndexError, Index);
    InsertItem(Index, S, AObject);
}

bool TStringList::Find(const std::string& S, int& Index) const {
    int lo = 0, hi = GetCount() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = CompareStrings(FList[static_cast<size_t>(mid)].S, S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) found = true; // keep going left to the first equal string
        }
    }
    Index = lo;
    return found;
}

int TStringList::IndexOf(const std::string& S) const {
    if (!FSorted) return TStrings::IndexOf(S);
    int index;
    return Find(S, index) ? index : -1;
}

void TStringList::Sort() {
    CustomSort([](TStringList* list, int a, int b) {
        return list->CompareStrings(list->FList[static_cast<size_t>(a)].S, list->FList[static_cast<size_t>(b)].S);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    if (FSorted || GetCount() < 2 || !Compare) return;
    Changing();
    // The comparison reads the list by index, so sort a permutation and apply it after.
    std::vector<int> order(FList.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(FList.size());
    for (int i : order) sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
    FList.swap(sorted);
    Changed();
}

std::string TStringList::Get(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].S;
}

void TStringList::Put(int Index, const std::string& S) {
    if (FSorted) throw EStringListError(kSortedListError);
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].S = S;
    Changed();
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].Object;
}

void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].Object = AObject;
    Changed();
}

void TStringList::SetText(std::string_view Value) { TStrings::SetText(Value); }

void TStringList::SetSorted(bool Value) {
    if (Value == FSorted) return;
    if (Value) Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    // A sorted list must be sorted again under the new rule, or Find goes wrong.
    if (FSorted) {
        FSorted = false;
        Sort();
        FSorted = true;
    }
}

void TStringList::SetCapacity(int Value) {
    if (Value >= GetCount()) FList.reserve(static_cast<size_t>(Value));
}

} // namespace tess
