// The typed edit's attached label, look-up popup and stored text and history.
#include "ui/controls/kitedit.h"

#include "platform/classlib/forms.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/sysutils.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tess;
using namespace tess::kitedit;

namespace {

TEST(KitEditLabel, ThirteenPositions) {
    // Edit at (100, 50) 80 x 21; label 40 x 13 with a 36-pixel text; margin 4.
    struct Case {
        TLabelPosition Position;
        TPoint At;
    } cases[] = {
        {lpLeftTop, {100 - 36 - 4, 50}}, {lpLeftCenter, {60, 54}},     {lpLeftBottom, {60, 58}},
        {lpTopLeft, {100, 50 - 13 - 4}}, {lpBottomLeft, {100, 75}},    {lpLeftTopLeft, {96, 50}},
        {lpLeftCenterLeft, {96, 54}},    {lpLeftBottomLeft, {96, 58}}, {lpTopCenter, {120, 33}},
        {lpBottomCenter, {120, 75}},     {lpRightTop, {184, 50}},      {lpRightCenter, {184, 54}},
        {lpRighBottom, {184, 58}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Position));
        TPoint at = LabelPlace(c.Position, 100, 50, 80, 21, 40, 13, 36, 4);
        EXPECT_EQ(at.x, c.At.x);
        EXPECT_EQ(at.y, c.At.y);
    }
    // A label wider than the edit overhangs both sides equally; a taller one both ends.
    EXPECT_EQ(LabelPlace(lpTopCenter, 100, 50, 80, 21, 120, 13, 118, 4).x, 80);
    EXPECT_EQ(LabelPlace(lpLeftCenter, 100, 50, 80, 21, 40, 31, 36, 4).y, 45);
}

class KitEditLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(10, 10, 400, 300);
        Edit = new TKitEdit(Form);
        Edit->SetName("NameEdit");
        Edit->SetBounds(100, 40, 150, 21);
        Edit->SetParent(Form);
        Form->Show();
        Application->ProcessMessages();
        Edit->SetFocus();
        Application->ProcessMessages();
    }
    void TearDown() override { FinalizeForms(); }
    static void Press(int Vk, char32_t Ch = 0) {
        InjectKey(Vk, true, Ch);
        InjectKey(Vk, false);
        Application->ProcessMessages();
    }
    static void Type(const std::string& S) {
        for (char c : S) Press(c >= 'a' && c <= 'z' ? c - 32 : c == ';' ? 0xBA : c, char32_t(c));
    }
    void Rows(std::vector<std::string>& Out) {
        TStrings* items = Edit->GetLookupWindow()->ListControl->GetItems();
        Out.clear();
        for (int i = 0; i < items->GetCount(); ++i) Out.push_back(items->Get(i));
    }
    void SetDisplay(std::initializer_list<const char*> Items) {
        for (const char* s : Items) Edit->GetLookup()->GetDisplayList()->Add(s);
    }
    TForm* Form = nullptr;
    TKitEdit* Edit = nullptr;
};

TEST_F(KitEditLookupTest, LabelFollowsTheEdit) {
    Edit->SetLabelPosition(lpLeftCenter);
    Edit->SetLabelCaption("Name:");
    TLabel* label = Edit->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), Form);
    EXPECT_EQ(label->GetLeft() + label->GetWidth() + 4, 100);
    EXPECT_EQ(label->GetTop(), 40 + (Edit->GetHeight() - label->GetHeight()) / 2);
    Edit->SetBounds(150, 80, 150, 21);
    EXPECT_EQ(label->GetLeft() + label->GetWidth() + 4, 150);
    Edit->SetEnabled(false);
    EXPECT_FALSE(label->GetEnabled());
    Edit->SetLabelAlwaysEnabled(true);
    EXPECT_TRUE(label->GetEnabled());
}

TEST_F(KitEditLookupTest, TwoCharactersShowSortedCaseFoldedMatches) {
    Edit->GetLookup()->Enabled = true;
    SetDisplay({"banana", "Apricot", "apple"});
    Type("a");
    EXPECT_FALSE(Edit->LookupShowing());
    Type("p");
    ASSERT_TRUE(Edit->LookupShowing());
    std::vector<std::string> rows;
    Rows(rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"apple", "Apricot"}));
    EXPECT_EQ(Edit->GetLookupWindow()->GetHeight(), 28);
    Press(VK_DOWN);
    Press(VK_RETURN, '\r');
    EXPECT_FALSE(Edit->LookupShowing());
    EXPECT_EQ(Edit->GetText(), "Apricot");
    Type("x");
    EXPECT_FALSE(Edit->LookupShowing()); // no match: hidden, not empty
}

TEST_F(KitEditLookupTest, ValueListAndMultiPicks) {
    Edit->GetLookup()->Enabled = true;
    SetDisplay({"alpha", "beta"});
    Edit->GetLookup()->GetValueList()->Add("A");
    Edit->GetLookup()->GetValueList()->Add("B");
    Type("be");
    Press(VK_RETURN, '\r');
    EXPECT_EQ(Edit->GetText(), "B");

    Edit->GetLookup()->GetValueList()->Clear();
    Edit->GetLookup()->Multi = true;
    Edit->SetText("alpha;");
    int n = int(GetWindowText(Edit->GetHandle()).size());
    SendMessage(Edit->GetHandle(), EM_SETSEL, WPARAM(n), LPARAM(n));
    Type("be");
    ASSERT_TRUE(Edit->LookupShowing());
    Press(VK_RETURN, '\r');
    EXPECT_EQ(Edit->GetText(), "alpha;beta;");
}

TEST_F(KitEditLookupTest, PopupRowsAreTwelvePixelsAndItsCornerSizesIt) {
    Edit->GetLookup()->Enabled = true;
    SetDisplay({"apple", "apricot", "april"});
    Type("ap");
    ASSERT_TRUE(Edit->LookupShowing());
    TListHintWindow* popup = Edit->GetLookupWindow();
    TListBox* list = popup->ListControl;
    EXPECT_EQ(list->GetStyle(), lbOwnerDrawFixed);
    RECT row{};
    SendMessage(list->GetHandle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    EXPECT_EQ(row.top, 12);
    EXPECT_EQ(row.bottom, 24);
    EXPECT_EQ(popup->GetHeight(), 3 * 12 + 4);

    // Dragging the bottom-right corner (over the list) sizes the popup.
    const HWND w = popup->GetHandle();
    const int width = popup->GetWidth(), height = popup->GetHeight();
    InjectMouseButton(w, width - 3, height - 3, 0, true);
    InjectMouseMove(w, width + 37, height + 17);
    InjectMouseButton(w, width + 37, height + 17, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(popup->GetWidth(), width + 40);
    EXPECT_EQ(popup->GetHeight(), height + 20);
    EXPECT_EQ(Edit->GetText(), "ap"); // no row was picked

    // A click on a row picks it and gives the focus back to the edit.
    InjectMouseButton(w, 10, 12 + 5, 0, true);
    InjectMouseButton(w, 10, 12 + 5, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetText(), "apricot");
    EXPECT_FALSE(Edit->LookupShowing());
    EXPECT_TRUE(Edit->Focused());
}

class KitEditStoreTest : public KitEditLookupTest {
protected:
    void SetUp() override {
        KitEditLookupTest::SetUp();
        Dir = std::filesystem::temp_directory_path() / ("kitedit_store_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
        File = (Dir / "store.ini").string();
    }
    void TearDown() override {
        KitEditLookupTest::TearDown();
        std::filesystem::remove_all(Dir);
    }
    std::filesystem::path Dir;
    std::string File;
};

TEST_F(KitEditStoreTest, SavedTextAndHistoryComeBackWithTheSameDefaults) {
    Edit->GetPersistence()->Enable = true;
    Edit->GetPersistence()->Key = File; // Section left empty on both sides
    Edit->GetLookup()->Enabled = true;
    Edit->GetLookup()->History = true;
    SetDisplay({"one", "two", "three"});
    for (const char* v : {"1", "2", "3"}) Edit->GetLookup()->GetValueList()->Add(v);
    Edit->SetPrefix("<");
    Edit->SetText("value");
    Edit->SavePersist();
    {
        TMemIniFile ini(File);
        EXPECT_EQ(ini.ReadInteger("NameEdit", "LOOKUPCOUNT", 0), 3);
        EXPECT_EQ(ini.ReadString("NameEdit", "LOOKUPDISPL3", ""), "three");
        EXPECT_EQ(ini.ReadString("NameEdit", "LOOKUPVAL2", ""), "2");
        EXPECT_EQ(ini.ReadString("NameEdit", "NameEdit", ""), "<value");
    }
    auto* other = new TKitEdit(Application); // another owner: the same name may stand there
    other->SetName("NameEdit");
    other->SetParent(Form);
    other->SetPrefix("<");
    other->GetPersistence()->Enable = true;
    other->GetPersistence()->Key = File;
    other->GetLookup()->Enabled = true;
    other->GetLookup()->History = true;
    other->LoadPersist();
    EXPECT_EQ(other->GetText(), "value");
    EXPECT_EQ(other->GetLookup()->GetDisplayList()->GetCount(), 3);
    EXPECT_EQ(other->GetLookup()->GetValueList()->Get(2), "3");
    other->GetPersistence()->Enable = false;
}

TEST_F(KitEditStoreTest, AnEmptyKeyStoresBesideTheProgram) {
    std::string exe = Application->ExeName;
    Application->ExeName = (Dir / "bin" / "tessarine").string();
    std::filesystem::create_directories(Dir / "bin");
    std::filesystem::path elsewhere = Dir / "cwd";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere);
    Edit->GetPersistence()->Enable = true;
    Edit->SetText("kept");
    Edit->SavePersist();
    Edit->GetPersistence()->Enable = false;
    std::filesystem::current_path(was);
    Application->ExeName = exe;
    EXPECT_TRUE(std::filesystem::exists(Dir / "bin" / "tessarine.INI"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing lands in the current folder";
    TMemIniFile ini((Dir / "bin" / "tessarine.INI").string());
    EXPECT_EQ(ini.ReadString("NameEdit", "NameEdit", ""), "kept");
}

TEST_F(KitEditStoreTest, AMissingValueKeepsTheOthersPaired) {
    {
        TMemIniFile ini(File);
        ini.WriteInteger("S", "LOOKUPCOUNT", 3);
        ini.WriteString("S", "LOOKUPDISPL1", "one");
        ini.WriteString("S", "LOOKUPDISPL2", "two");
        ini.WriteString("S", "LOOKUPVAL2", "2");
        ini.WriteString("S", "LOOKUPDISPL3", "three");
        ini.WriteString("S", "LOOKUPVAL3", "3");
        ini.UpdateFile();
    }
    Edit->GetPersistence()->Enable = true;
    Edit->GetPersistence()->Key = File;
    Edit->GetPersistence()->Section = "S";
    Edit->GetLookup()->Enabled = true;
    Edit->GetLookup()->History = true;
    Edit->LoadPersist();
    Edit->GetPersistence()->Enable = false;
    TStringList* d = Edit->GetLookup()->GetDisplayList();
    TStringList* v = Edit->GetLookup()->GetValueList();
    ASSERT_EQ(d->GetCount(), 3);
    ASSERT_EQ(v->GetCount(), 3);
    EXPECT_EQ(d->Get(2), "three");
    EXPECT_EQ(v->Get(2), "3");
    EXPECT_EQ(Edit->GetText(), ""); // no stored text: "@" leaves it
    // Picking "one" (no value of its own) puts its display text in.
    Type("on");
    Press(VK_RETURN, '\r');
    EXPECT_EQ(Edit->GetText(), "one");
}

TEST_F(KitEditStoreTest, RegistryLocationStoresUnderItsKey) {
    // The registry's files live under the user's configuration folder: point it here.
    const char* was = std::getenv("XDG_CONFIG_HOME");
    std::string saved = was != nullptr ? was : "";
    ::setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    struct Restore {
        bool Had;
        std::string Value;
        ~Restore() {
            if (Had) ::setenv("XDG_CONFIG_HOME", Value.c_str(), 1);
            else ::unsetenv("XDG_CONFIG_HOME");
        }
    } restore{was != nullptr, saved};

    const std::string key = "Software\\Tess\\Edits";
    Edit->GetPersistence()->Enable = true;
    Edit->GetPersistence()->Location = plRegistry;
    Edit->GetPersistence()->Key = key;
    Edit->GetPersistence()->Section = "Store";
    Edit->GetLookup()->Enabled = true;
    Edit->GetLookup()->History = true;
    SetDisplay({"red", "green"});
    Edit->SetText("blue");
    Edit->SavePersist();
    Edit->GetPersistence()->Enable = false;

    const std::string file = TRegistryIniFile::FileNameForKey(key);
    ASSERT_EQ(file.rfind(Dir.string(), 0), 0u) << file;
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(File)); // no ini file beside it
    {
        TRegistryIniFile reg(key);
        EXPECT_EQ(reg.ReadString("Store", "NameEdit", ""), "blue");
        EXPECT_EQ(reg.ReadInteger("Store", "LOOKUPCOUNT", 0), 2);
        EXPECT_EQ(reg.ReadString("Store", "LOOKUPDISPL2", ""), "green");
    }

    auto* other = new TKitEdit(Application);
    other->SetName("NameEdit");
    other->SetParent(Form);
    other->GetPersistence()->Enable = true;
    other->GetPersistence()->Location = plRegistry;
    other->GetPersistence()->Key = key;
    other->GetPersistence()->Section = "Store";
    other->GetLookup()->Enabled = true;
    other->GetLookup()->History = true;
    other->LoadPersist();
    other->GetPersistence()->Enable = false;
    EXPECT_EQ(other->GetText(), "blue");
    ASSERT_EQ(other->GetLookup()->GetDisplayList()->GetCount(), 2);
    EXPECT_EQ(other->GetLookup()->GetDisplayList()->Get(0), "red");
}

} // namespace
