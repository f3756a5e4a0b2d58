#pragma once
// The class library's lists: a list of pointers, and string lists with an object
// per string, sorting, name=value pairs and the comma and line-break text forms.

#include "platform/sys/object.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

class TStream;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---- TList

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };

// Compares two items: <0, 0, >0.
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

// Index errors raise EListError "List index out of bounds (%d)".
class TList : public TObject {
public:
    ~TList() override;

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Removes the first occurrence; returns its former index or -1.
    int Remove(void* Item);
    // Removes the first occurrence without the deletion notice; returns Item or nullptr.
    void* Extract(void* Item);
    int IndexOf(void* Item) const;
    void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    // Removes every nullptr item.
    void Pack();
    void Sort(const TListSortCompare& Compare);
    void* First() const { return Get(0); }
    void* Last() const { return Get(GetCount() - 1); }

    void* Get(int Index) const;
    void Put(int Index, void* Item);
    void* operator[](int Index) const { return Get(Index); }
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // Growing fills with nullptr; raises EListError "List count out of bounds (%d)".
    void SetCount(int NewCount);
    int GetCapacity() const { return FCapacity; }
    // Raises EListError "List capacity out of bounds (%d)" below Count.
    void SetCapacity(int NewCapacity);
    void* const* List() const { return FItems.data(); }

protected:
    // Told of every non-null item that joins or leaves. The destructor empties the
    // list after a descendant is gone, so a descendant that frees items here must
    // call Clear in its own destructor.
    virtual void Notify(void* /*Ptr*/, TListNotification /*Action*/) {}

private:
    void CheckIndex(int Index) const;
    void Grow();
    std::vector<void*> FItems;
    int FCapacity = 0;
};

// ---- TStrings

enum class TDuplicates { dupIgnore, dupAccept, dupError };
using enum TDuplicates;

// The abstract string list. Descendants store the strings; everything else is
// built on Get/Put/GetCount/Insert/Delete/Clear and the object slots.
class TStrings : public TPersistent {
public:
    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    void Append(const std::string& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);
    void Assign(TPersistent* Source) override;
    void BeginUpdate();
    void EndUpdate();
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
    virtual int IndexOf(const std::string& S) const;
    int IndexOfName(const std::string& Name) const;
    int IndexOfObject(TObject* AObject) const;
    virtual void Move(int CurIndex, int NewIndex);
    bool Equals(TStrings* Strings) const;

    virtual std::string Get(int Index) const = 0;
    virtual void Put(int Index, const std::string& S);
    std::string operator[](int Index) const { return Get(Index); }
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const;
    virtual void PutObject(int Index, TObject* AObject);

    // Text: every string followed by LineBreak; setting splits at CR LF, LF or CR.
    virtual std::string GetText() const;
    virtual void SetText(std::string_view Value);
    // Strings separated by Delimiter; a string holding a blank, QuoteChar or the
    // delimiter is quoted. Reading also splits at blanks unless StrictDelimiter.
    std::string GetDelimitedText() const;
    void SetDelimitedText(std::string_view Value);
    // DelimitedText with "," and '"', blanks splitting.
    std::string GetCommaText() const;
    void SetCommaText(std::string_view Value);

    // Name=value pairs (NameValueSeparator); names compare as CompareStrings does.
    std::string GetName(int Index) const;
    std::string GetValue(const std::string& Name) const;
    // An empty value removes the pair.
    void SetValue(const std::string& Name, const std::string& Value);
    std::string GetValueFromIndex(int Index) const;
    void SetValueFromIndex(int Index, const std::string& Value);

    // Loads replace the contents with the text from the stream's position to its end
    // (a UTF-8 byte-order mark is skipped); saves write GetText.
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream) const;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;

    int GetUpdateCount() const { return FUpdateCount; }

    char Delimiter = ',';
    char QuoteChar = '"';
    char NameValueSeparator = '=';
    bool StrictDelimiter = false;
    std::string LineBreak = "\n";

protected:
    // Called with true when the first BeginUpdate starts and false when the last EndUpdate ends.
    virtual void SetUpdateState(bool /*Updating*/) {}
    // Case-insensitive by default.
    virtual int CompareStrings(const std::string& S1, const std::string& S2) const;
    [[noreturn]] void Error(const char* Msg, int Data) const;

private:
    int FUpdateCount = 0;
};

// ---- TStringList

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
public:
    TStringList() = default;
    // With OwnsObjects the list frees the objects of strings it deletes.
    explicit TStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
    ~TStringList() override;

    // Sorted lists add at the sorted place: an equal string is dropped (dupIgnore,
    // returning its index), raises (dupError) or is added after (dupAccept).
    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    // Not allowed on a sorted list: EStringListError "Operation not allowed on sorted list".
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    int IndexOf(const std::string& S) const override;
    // Binary search in a sorted list: true when found; Index is the match or the
    // place S would go.
    virtual bool Find(const std::string& S, int& Index) const;
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare& Compare);

    std::string Get(int Index) const override;
    void Put(int Index, const std::string& S) override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void SetText(std::string_view Value) override;

    bool GetSorted() const { return FSorted; }
    void SetSorted(bool Value);
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool GetOwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
    int GetCapacity() const { return static_cast<int>(FList.capacity()); }
    void SetCapacity(int Value);

    TDuplicates Duplicates = dupIgnore;
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    void SetUpdateState(bool Updating) override;
    int CompareStrings(const std::string& S1, const std::string& S2) const override;
    void InsertItem(int Index, const std::string& S, TObject* AObject);

private:
    struct Item {
        std::string S;
        TObject* Object = nullptr;
    };
    void CheckIndex(int Index) const;
    std::vector<Item> FList;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects = false;
};

} // namespace tess
