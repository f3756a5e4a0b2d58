#include "platform/shell/specialfolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "tests/support/testsupport.h"

namespace tess {
namespace {

std::string XdgUserDirTool(const std::string& Name) {
    std::string out = test::RunCommand("xdg-user-dir " + Name).Output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

class ShellSpecialFolders : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", home.Path().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        for (const char* v : {"XDG_PICTURES_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR", "XDG_MUSIC_DIR"}) unsetenv(v);
        mkdir((home / ".config").c_str(), 0700);
    }
    test::TempDir home;
};

TEST_F(ShellSpecialFolders, AgreesWithXdgUserDir) {
    if (!test::HaveProgram("xdg-user-dir")) GTEST_SKIP() << "xdg-user-dir missing";
    test::WriteFile(home / ".config/user-dirs.dirs", "# written by a test\n"
                                                     "XDG_PICTURES_DIR=\"$HOME/My Pictures\"\n"
                                                     "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
                                                     "XDG_MUSIC_DIR=\"$HOME/old\"\n"
                                                     "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                                     "XDG_VIDEOS_DIR=\"\"\n");
    setenv("XDG_DESKTOP_DIR", (home / "env-desktop").c_str(), 1); // used only when the file has no value
    for (const char* name : {"PICTURES", "DOCUMENTS", "MUSIC", "VIDEOS", "DOWNLOAD", "DESKTOP"})
        EXPECT_EQ(GetXdgUserDir(name), XdgUserDirTool(name)) << name;
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_MYPICTURES), home / "My Pictures");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL), "/srv/docs");

    // With no file at all: the home folder, and home/Desktop for the desktop.
    unsetenv("XDG_DESKTOP_DIR");
    std::remove((home / ".config/user-dirs.dirs").c_str());
    for (const char* name : {"PICTURES", "DOCUMENTS", "DESKTOP"})
        EXPECT_EQ(GetXdgUserDir(name), XdgUserDirTool(name)) << name;
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL), home.Path());
}

TEST_F(ShellSpecialFolders, ApplicationDataFollowsXdgConfigHome) {
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), home / ".config");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), home / ".local/share");
    setenv("XDG_CONFIG_HOME", (home / "cfg/").c_str(), 1);
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), home / "cfg");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // not absolute: ignored as the base-dir rules say
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), home / ".config");
    EXPECT_EQ(GetSpecialFolderPath(12345), "");
}

} // namespace
} // namespace tess
