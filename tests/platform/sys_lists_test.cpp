#include "platform/sys/exception.h"
#include "platform/sys/lists.h"
#include "platform/sys/stream.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess {
namespace {

std::vector<std::string> Items(const TStrings& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.GetCount(); ++i) v.push_back(l.Get(i));
    return v;
}
using V = std::vector<std::string>;

// Records the notices a list sends.
class NoticeList : public TList {
public:
    std::vector<std::pair<void*, TListNotification>> Log;

protected:
    void Notify(void* Ptr, TListNotification Action) override { Log.emplace_back(Ptr, Action); }
};

TEST(SysList, PointerListOperations) {
    int a = 1, b = 2, c = 3;
    NoticeList l;
    EXPECT_EQ(l.Add(&a), 0);
    EXPECT_EQ(l.Add(&c), 1);
    l.Insert(1, &b);
    l.Add(nullptr);
    EXPECT_EQ(l.GetCount(), 4);
    EXPECT_EQ(l.IndexOf(&c), 2);
    EXPECT_EQ(l.IndexOf(&l), -1);
    EXPECT_EQ(l.Extract(&b), &b);
    EXPECT_EQ(l.Extract(&b), nullptr);
    EXPECT_EQ(l.Remove(&a), 0);
    EXPECT_EQ(l.Remove(&a), -1);
    l.Pack();
    ASSERT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.First(), &c);
    using N = TListNotification;
    std::vector<std::pair<void*, N>> want = {
        {&a, N::lnAdded}, {&c, N::lnAdded}, {&b, N::lnAdded}, {&b, N::lnExtracted}, {&a, N::lnDeleted}};
    EXPECT_EQ(l.Log, want);

    l.SetCount(3);
    EXPECT_EQ(l.Get(2), nullptr);
    EXPECT_GE(l.GetCapacity(), 3);
    l.Put(1, &a);
    l.Put(2, &b);
    l.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
    EXPECT_EQ(l.Get(0), &a);
    EXPECT_EQ(l.Last(), &c);
    l.Exchange(0, 2);
    EXPECT_EQ(l.Get(0), &c);
    l.Move(0, 2);
    EXPECT_EQ(l.Get(2), &c);
}

TEST(SysList, IndexErrorsCarryTheIndex) {
    TList l;
    l.Add(nullptr);
    try {
        l.Get(5);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message, "List index out of bounds (5)");
    }
    EXPECT_THROW(l.Delete(-1), EListError);
    EXPECT_THROW(l.Insert(2, nullptr), EListError);
    EXPECT_THROW(l.SetCount(-1), EListError);
    try {
        l.SetCapacity(0);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message, "List capacity out of bounds (0)");
    }
    TStringList s;
    try {
        s.Get(0);
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message, "List index out of bounds (0)");
    }
}

TEST(SysStringList, SortedWithDuplicates) {
    struct Row {
        TDuplicates dup;
        V want;
    };
    const Row rows[] = {
        {dupIgnore, {"apple", "Banana", "cherry"}},
        {dupAccept, {"apple", "Banana", "banana", "BANANA", "cherry"}},
    };
    for (const auto& r : rows) {
        TStringList l;
        l.Duplicates = r.dup;
        l.SetSorted(true);
        for (const char* s : {"cherry", "Banana", "apple", "banana", "BANANA"}) l.Add(s);
        EXPECT_EQ(Items(l), r.want);
    }
    TStringList l;
    l.Duplicates = dupError;
    l.SetSorted(true);
    l.Add("b");
    l.Add("a");
    try {
        l.Add("B");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message, "String list does not allow duplicates");
    }
    int index;
    EXPECT_TRUE(l.Find("A", index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(l.Find("aa", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(l.IndexOf("B"), 1);
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    EXPECT_THROW(l.Put(0, "x"), EStringListError);
    // A dupIgnore add returns the index of the string already there.
    TStringList ig;
    ig.SetSorted(true);
    ig.Add("m");
    ig.Add("z");
    EXPECT_EQ(ig.Add("Z"), 1);
}

TEST(SysStringList, CaseSensitivity) {
    TStringList l;
    l.Add("b");
    l.Add("B");
    l.Add("a");
    EXPECT_EQ(l.IndexOf("A"), 2);
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf("A"), -1);
    EXPECT_EQ(l.IndexOf("B"), 1);
    l.SetSorted(true);
    EXPECT_EQ(Items(l), (V{"B", "a", "b"}));
    // Changing the rule sorts again, so Find keeps working.
    l.SetCaseSensitive(false);
    EXPECT_EQ(l.IndexOf("A"), 0);
    int index = -1;
    EXPECT_TRUE(l.Find("b", index));
    EXPECT_EQ(index, 1);
}

TEST(SysStringList, NameValuePairs) {
    TStringList l;
    l.SetText("Gamma=2\nname = x\nnoseparator\nEmpty=\nurl=a=b");
    EXPECT_EQ(l.GetValue("GAMMA"), "2");
    EXPECT_EQ(l.GetValue("name "), " x");
    EXPECT_EQ(l.GetValue("url"), "a=b");
    EXPECT_EQ(l.GetValue("missing"), "");
    EXPECT_EQ(l.GetName(2), "");
    EXPECT_EQ(l.GetValueFromIndex(2), ""); // not "oseparator"
    EXPECT_EQ(l.GetValueFromIndex(4), "a=b");
    EXPECT_EQ(l.IndexOfName("empty"), 3);
    l.SetValue("Gamma", "3");
    EXPECT_EQ(l.Get(0), "Gamma=3");
    l.SetValue("New", "v");
    EXPECT_EQ(l.Get(l.GetCount() - 1), "New=v");
    l.SetValue("Gamma", ""); // an empty value removes the pair
    EXPECT_EQ(l.IndexOfName("Gamma"), -1);
    l.SetValueFromIndex(0, "y");
    EXPECT_EQ(l.Get(0), "name =y");
    l.NameValueSeparator = ':';
    l.Add("k:v");
    EXPECT_EQ(l.GetValue("K"), "v");
}

TEST(SysStringList, CommaTextQuotingRoundTrip) {
    const V lists[] = {
        {"a", "b c", "", "d\"e", "x,y", " lead", "tab\there", "ünï"}, {""}, {"", ""}, {"a", ""}, {}, {"\"quoted\""},
    };
    for (const auto& items : lists) {
        TStringList l;
        for (const auto& s : items) l.Add(s);
        std::string text = l.GetCommaText();
        TStringList back;
        back.SetCommaText(text);
        EXPECT_EQ(Items(back), items) << text;
    }
    TStringList l;
    for (const char* s : {"a", "b c", "", "d\"e"}) l.Add(s);
    EXPECT_EQ(l.GetCommaText(), "a,\"b c\",,\"d\"\"e\"");

    struct Parse {
        const char* text;
        V want;
    };
    const Parse parses[] = {
        {"a, b ,\"c d\"", {"a", "b", "c d"}},
        {"a b", {"a", "b"}},
        {"a,", {"a", ""}},
        {"\"\"", {""}},
        {"", {}},
        {"  ", {}},
        {"\"unterminated", {"unterminated"}},
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
    };
    for (const auto& p : parses) {
        l.SetCommaText(p.text);
        EXPECT_EQ(Items(l), p.want) << p.text;
    }
    l.Delimiter = ';';
    l.QuoteChar = '\'';
    l.StrictDelimiter = true;
    l.SetDelimitedText("a b;'c;d'; e");
    EXPECT_EQ(Items(l), (V{"a b", "c;d", " e"}));
    EXPECT_EQ(l.GetDelimitedText(), "a b;'c;d'; e");
    EXPECT_EQ(l.GetCommaText(), "\"a b\",c;d,\" e\"");
    l.SetDelimitedText(std::string("a;b\0;c", 6)); // a NUL ends the text
    EXPECT_EQ(Items(l), (V{"a", "b"}));
}

TEST(SysStringList, TextAndLineBreaks) {
    TStringList l;
    l.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(Items(l), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(l.GetText(), "a\nb\nc\nd\n");
    l.SetText("a\n\n");
    EXPECT_EQ(Items(l), (V{"a", ""}));
    l.SetText("\n");
    EXPECT_EQ(Items(l), (V{""}));
    l.SetText("");
    EXPECT_EQ(l.GetCount(), 0);
    l.Add("x");
    l.LineBreak = "\r\n";
    EXPECT_EQ(l.GetText(), "x\r\n");
}

TEST(SysStringList, FilesAndStreams) {
    test::TempDir t;
    TStringList l;
    l.Add("one");
    l.Add("twö");
    l.SaveToFile(t / "l.txt");
    EXPECT_EQ(test::ReadFile(t / "l.txt"), "one\ntwö\n");
    test::WriteFile(t / "crlf.txt", "\xEF\xBB\xBFx\r\ny\r\n");
    l.LoadFromFile(t / "crlf.txt");
    EXPECT_EQ(Items(l), (V{"x", "y"}));
    EXPECT_THROW(l.LoadFromFile(t / "missing.txt"), EFOpenError);
    EXPECT_THROW(l.SaveToFile(t / "missing/l.txt"), EFCreateError);
    EXPECT_EQ(Items(l), (V{"x", "y"})); // a failed load changes nothing

    TStringStream s("skip|p\nq");
    s.SetPosition(5); // loads from the position on
    l.LoadFromStream(&s);
    EXPECT_EQ(Items(l), (V{"p", "q"}));
    TStringStream out;
    l.SaveToStream(&out);
    EXPECT_EQ(out.GetDataString(), "p\nq\n");
}

TEST(SysStringList, ChangeEventsAndUpdates) {
    TStringList l;
    int changes = 0, changing = 0;
    l.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &l);
        ++changes;
    };
    l.OnChanging = [&](TObject*) { ++changing; };
    l.Add("a");
    l.Add("b");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changing, 2);
    l.BeginUpdate();
    l.Add("c");
    l.Delete(0);
    l.Exchange(0, 1);
    EXPECT_EQ(changes, 2);
    l.EndUpdate();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(changing, 3);
    l.SetCommaText("x,y,z"); // one bracket for the whole text
    EXPECT_EQ(changes, 4);
    l.OnChange = nullptr;
    l.Add("w");
    EXPECT_EQ(changes, 4);
}

TEST(SysStringList, ObjectsAssignAndSort) {
    struct Tag : TObject {
        explicit Tag(int v) : V(v) {}
        int V;
    };
    TStringList owner(true); // frees its objects: the sanitizer run checks it
    owner.AddObject("ccc", new Tag(3));
    owner.AddObject("a", new Tag(1));
    owner.AddObject("bb", new Tag(2));
    owner.Delete(0);
    owner.AddObject("dddd", new Tag(4));
    EXPECT_EQ(static_cast<Tag*>(owner.GetObject(1))->V, 2);
    EXPECT_EQ(owner.IndexOfObject(owner.GetObject(2)), 2);

    TStringList copy;
    copy.Assign(&owner);
    EXPECT_EQ(Items(copy), (V{"a", "bb", "dddd"}));
    EXPECT_EQ(copy.GetObject(0), owner.GetObject(0));
    EXPECT_TRUE(copy.Equals(&owner));
    copy.CustomSort([](TStringList* l, int i, int j) {
        return static_cast<int>(l->Get(j).size()) - static_cast<int>(l->Get(i).size());
    });
    EXPECT_EQ(Items(copy), (V{"dddd", "bb", "a"}));
    EXPECT_EQ(static_cast<Tag*>(copy.GetObject(0))->V, 4); // objects travel with their strings
    copy.Move(0, 2);
    EXPECT_EQ(Items(copy), (V{"bb", "a", "dddd"}));
    copy.Sort();
    EXPECT_EQ(Items(copy), (V{"a", "bb", "dddd"}));
    copy.AddStrings(&copy); // a list added to itself doubles once
    EXPECT_EQ(copy.GetCount(), 6);
    EXPECT_THROW(copy.Assign(nullptr), EConvertError);
}

} // namespace
} // namespace tess
