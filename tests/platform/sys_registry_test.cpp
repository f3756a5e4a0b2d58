#include "platform/sys/exception.h"
#include "platform/sys/lists.h"
#include "platform/sys/registry.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tess {
namespace {

// Installs a look-up for one test and removes it after.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRegistryProgramLookup([this](const std::string& mime) {
            LastMime = mime;
            return Program;
        });
    }
    void TearDown() override { SetRegistryProgramLookup(nullptr); }
    std::string Program = "/opt/web/bin/browser";
    std::string LastMime;
};

TEST_F(RegistryTest, HtmlOpenCommandAsTheProgramReadsIt) {
    TRegistry reg;
    reg.RootKey = HKEY_CLASSES_ROOT;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\htmlfile\\shell\\open\\command"));
    EXPECT_EQ(reg.ReadString(""), "\"/opt/web/bin/browser\" \"%1\"");
    EXPECT_EQ(LastMime, "text/html");
    reg.CloseKey();

    // The extension names the file type; its shell key lists the verbs.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\.HTML"));
    EXPECT_EQ(reg.ReadString(""), "htmlfile");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\HTMLFile\\Shell\\"));
    TStringList names;
    reg.GetKeyNames(&names);
    ASSERT_EQ(names.GetCount(), 1);
    EXPECT_EQ(names.Get(0), "open");
    EXPECT_TRUE(reg.HasSubKeys());
    // Relative to the open key.
    ASSERT_TRUE(reg.OpenKey("open\\command", false));
    EXPECT_EQ(reg.GetCurrentPath(), "htmlfile\\shell\\open\\command");
    EXPECT_TRUE(reg.ValueExists(""));
    EXPECT_FALSE(reg.ValueExists("other"));
    EXPECT_EQ(reg.ReadString("other"), "");
}

TEST_F(RegistryTest, EverythingElseIsAbsentAndReadOnly) {
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    EXPECT_FALSE(reg.OpenKeyReadOnly("System\\CurrentControlSet\\Services\\RemoteAccess"));
    EXPECT_FALSE(reg.KeyExists("Software"));
    reg.RootKey = HKEY_CLASSES_ROOT;
    EXPECT_FALSE(reg.OpenKey("\\.jpg", true)); // cannot create
    ASSERT_TRUE(reg.OpenKey("\\htmlfile\\shell\\open\\command", false));
    try {
        reg.ReadInteger("");
        FAIL();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message, "Failed to get data for ''");
    }
    char buf[4];
    EXPECT_THROW(reg.ReadBinaryData("Remote Connection", buf, 4), ERegistryException);
    EXPECT_THROW(reg.WriteString("", "x"), ERegistryException);
    EXPECT_FALSE(reg.DeleteKey("\\htmlfile"));

    Program.clear(); // no program known: no association at all
    EXPECT_FALSE(reg.KeyExists("\\htmlfile\\shell\\open\\command"));
    EXPECT_FALSE(reg.OpenKeyReadOnly("\\.html"));
    EXPECT_EQ(reg.ReadString(""), ""); // the open key vanished with it
}

TEST(Registry, DefaultAnswersXdgOpenFromThePath) {
    test::TempDir t;
    test::WriteFile(t / "xdg-open", "#!/bin/sh\n");
    ASSERT_EQ(chmod((t / "xdg-open").c_str(), 0755), 0);
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (t.Path() + ":/nonexistent").c_str(), 1);
    SetRegistryProgramLookup(nullptr);
    TRegistry reg;
    reg.RootKey = HKEY_CLASSES_ROOT;
    bool opened = reg.OpenKeyReadOnly("\\htmlfile\\shell\\open\\command");
    std::string command = reg.ReadString("");
    setenv("PATH", "/nonexistent", 1);
    bool openedWithout = reg.OpenKeyReadOnly("\\htmlfile\\shell\\open\\command");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(opened);
    EXPECT_EQ(command, "\"" + t / "xdg-open" + "\" \"%1\"");
    EXPECT_FALSE(openedWithout);
}

} // namespace
} // namespace tess
