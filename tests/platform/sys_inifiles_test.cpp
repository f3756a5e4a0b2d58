#include "platform/sys/exception.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

std::vector<std::string> Items(const TStrings& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.GetCount(); ++i) v.push_back(l.Get(i));
    return v;
}
using V = std::vector<std::string>;

std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// A hand-made file in the old style: CR LF, blanks around "=", mixed case.
const char* kHandMade =
    "; written by hand\r\n"
    "[Settings]\r\n"
    "Gamma = 2 \r\n"
    "Quoted = \"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Bad=abc\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$10\r\n"
    "BoolOne=1\r\n"
    "BoolTwo=2\r\n"
    "BoolZero=0\r\n"
    "Empty=\r\n"
    "Float=1.5\r\n"
    "  Indented  =  v w  \r\n"
    "# another comment=1\r\n"
    "\r\n"
    "[ settings ]\r\n"
    "Gamma=99\r\n"
    "Extra=only here\r\n"
    "[Other]\r\n"
    "Key=val\r\n";

TEST(SysIniFile, ReadingRulesTable) {
    TempDir t;
    WriteFile(t / "raw.ini", kHandMade);
    TIniFile ini(t / "raw.ini");
    struct StrRow {
        const char *sec, *key, *def, *want;
    };
    const StrRow strings[] = {
        {"Settings", "Gamma", "d", "2"},
        {"SETTINGS", "gamma", "d", "2"}, // the first matching section wins
        {" Settings ", " Gamma ", "d", "2"},
        {"settings", "Quoted", "d", "  spaced  "},
        {"Settings", "Single", "d", "x"},
        {"Settings", "Half", "d", "\"open"},
        {"Settings", "Empty", "d", ""},
        {"Settings", "Indented", "d", "v w"},
        {"Settings", "Extra", "d", "d"},
        {"Settings", "Missing", "d", "d"},
        {"Settings", "# another comment", "d", "d"},
        {"Missing", "Gamma", "d", "d"},
        {"other", "KEY", "d", "val"},
    };
    for (const auto& r : strings) EXPECT_EQ(ini.ReadString(r.sec, r.key, r.def), r.want) << r.sec << "/" << r.key;
    struct IntRow {
        const char* key;
        int def, want;
    };
    const IntRow ints[] = {{"Gamma", 7, 2}, {"Bad", 5, 5}, {"Hex", 0, 31}, {"Dollar", 0, 16}, {"Empty", 3, 3}, {"Missing", -4, -4}, {"Float", 9, 9}};
    for (const auto& r : ints) EXPECT_EQ(ini.ReadInteger("Settings", r.key, r.def), r.want) << r.key;
    struct BoolRow {
        const char* key;
        bool def, want;
    };
    const BoolRow bools[] = {{"BoolOne", false, true}, {"BoolTwo", true, false}, {"BoolZero", true, false},
                             {"Missing", true, true},  {"Missing", false, false}, {"Bad", true, true}};
    for (const auto& r : bools) EXPECT_EQ(ini.ReadBool("Settings", r.key, r.def), r.want) << r.key;
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Settings", "Float", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Settings", "Bad", 2.5), 2.5);

    TStringList keys;
    ini.ReadSection("settings", &keys);
    EXPECT_EQ(keys.GetCount(), 13);
    EXPECT_EQ(keys.Get(12), "Indented");
    ini.ReadSections(&keys);
    EXPECT_EQ(Items(keys), (V{"Settings", "Other"}));
    ini.ReadSectionValues("Other", &keys);
    EXPECT_EQ(Items(keys), (V{"Key=val"}));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_FALSE(ini.SectionExists("Nope"));
    EXPECT_TRUE(ini.ValueExists("Settings", "empty"));
    EXPECT_FALSE(ini.ValueExists("Settings", "Extra"));
}

TEST(SysIniFile, WriteThenReadAcrossTwoObjects) {
    TempDir t;
    std::string name = t / "raw.ini";
    {
        TIniFile a(name);
        a.WriteString("Directories", "RAW", "/home/u/Pictures");
        a.WriteInteger("Settings", "Gamma", 1);
        a.WriteBool("Settings", "md5", false);
        a.WriteBool("Settings", "TIFF", true);
        a.WriteFloat("Settings", "Factor", 1.1);
    }
    TIniFile b(name);
    EXPECT_EQ(b.ReadString("directories", "raw", ""), "/home/u/Pictures");
    EXPECT_EQ(b.ReadInteger("Settings", "Gamma", 0), 1);
    EXPECT_FALSE(b.ReadBool("Settings", "md5", true));
    EXPECT_TRUE(b.ReadBool("Settings", "TIFF", false));
    EXPECT_DOUBLE_EQ(b.ReadFloat("Settings", "Factor", 0), 1.1);
    b.WriteInteger("SETTINGS", "GAMMA", 4); // replaces in place, keeping the stored spelling
    TIniFile a(name);
    EXPECT_EQ(a.ReadInteger("Settings", "Gamma", 0), 4);
    EXPECT_EQ(ReadFile(name), "[Directories]\nRAW=/home/u/Pictures\n\n[Settings]\nGamma=4\nmd5=0\nTIFF=1\nFactor=1.1\n");
}

TEST(SysIniFile, EditsKeepTheRestOfTheFile) {
    TempDir t;
    std::string name = t / "raw.ini";
    WriteFile(name, kHandMade);
    TIniFile ini(name);
    ini.WriteString("Settings", "Gamma", "3");
    ini.WriteString("Other", "New", "n");
    ini.DeleteKey("Settings", "Bad");
    ini.EraseSection("SETTINGS");
    std::string text = ReadFile(name);
    EXPECT_EQ(text, "; written by hand\r\n[Other]\r\nKey=val\r\nNew=n\r\n"); // CR LF kept
    ini.DeleteKey("Missing", "x");
    ini.EraseSection("Missing");
    EXPECT_EQ(ReadFile(name), text);
    // A line break in a value cannot split the file into new keys.
    ini.WriteString("Other", "Path", "a\n[Injected]\nKey=evil");
    TStringList sections;
    ini.ReadSections(&sections);
    EXPECT_EQ(Items(sections), (V{"Other"}));
    EXPECT_EQ(ini.ReadString("Other", "Path", ""), "a [Injected] Key=evil");
}

TEST(SysIniFile, WritesAreAtomicAndKeepTheMode) {
    TempDir t;
    std::string name = t / "raw.ini";
    WriteFile(name, "[A]\nk=1\n");
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    TIniFile ini(name);
    for (int i = 0; i < 20; ++i) ini.WriteInteger("A", "k" + std::to_string(i % 3), i);
    EXPECT_EQ(FolderNames(t.Path()), (V{"raw.ini"})); // no temporary left behind
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Through a link the file it names changes; the link stays.
    ASSERT_EQ(symlink(name.c_str(), (t / "link.ini").c_str()), 0);
    TIniFile viaLink(t / "link.ini");
    viaLink.WriteString("A", "k0", "linked");
    struct stat lst;
    ASSERT_EQ(lstat((t / "link.ini").c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_EQ(ini.ReadString("A", "k0", ""), "linked");
}

TEST(SysIniFile, MissingOrUnreadableFilesGiveDefaults) {
    TempDir t;
    TIniFile missing(t / "none.ini");
    EXPECT_EQ(missing.ReadString("S", "K", "def"), "def");
    EXPECT_EQ(missing.ReadInteger("S", "K", 12), 12);
    EXPECT_TRUE(missing.ReadBool("S", "K", true));
    TStringList l;
    missing.ReadSections(&l);
    EXPECT_EQ(l.GetCount(), 0);
    missing.EraseSection("S");
    missing.DeleteKey("S", "K");
    EXPECT_FALSE(FileExists(t / "none.ini")); // reading and erasing create nothing

    // A folder where the file should be: unreadable for root as well.
    ASSERT_TRUE(CreateDir(t / "dir.ini"));
    TIniFile folder(t / "dir.ini");
    EXPECT_EQ(folder.ReadString("S", "K", "def"), "def");
    try {
        folder.WriteString("S", "K", "v");
        FAIL();
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + t / "dir.ini");
    }
    EXPECT_TRUE(DirectoryExists(t / "dir.ini"));
    TIniFile noFolder(t / "missing/raw.ini");
    EXPECT_THROW(noFolder.WriteInteger("S", "K", 1), EIniFileException);

    // A file that exists but cannot be read is never replaced by a write.
    if (geteuid() != 0) {
        WriteFile(t / "locked.ini", "[S]\nK=keep\n");
        ASSERT_EQ(chmod((t / "locked.ini").c_str(), 0200), 0);
        TIniFile locked(t / "locked.ini");
        EXPECT_EQ(locked.ReadString("S", "K", "def"), "def");
        EXPECT_THROW(locked.WriteString("S", "K", "new"), EIniFileException);
        chmod((t / "locked.ini").c_str(), 0600);
        EXPECT_EQ(ReadFile(t / "locked.ini"), "[S]\nK=keep\n");
    }
}

TEST(SysIniFile, CrossReadWithCrudiniAndConfigparser) {
    if (!test::HaveProgram("crudini")) GTEST_SKIP() << "crudini is not installed";
    TempDir t;
    std::string name = t / "raw.ini";
    {
        TIniFile ini(name);
        ini.WriteString("Directories", "RAW", "/home/u/My Pictures");
        ini.WriteInteger("Settings", "Gamma", 1);
        ini.WriteBool("Settings", "WB_Auto", true);
        ini.WriteString("Settings", "Percent", "50% off");
    }
    auto get = [&](const char* sec, const char* key) {
        auto r = RunCommand("crudini --get " + ShellQuote(name) + " " + ShellQuote(sec) + " " + ShellQuote(key));
        EXPECT_EQ(r.ExitCode, 0);
        return r.Output;
    };
    EXPECT_EQ(get("Directories", "RAW"), "/home/u/My Pictures\n");
    EXPECT_EQ(get("Settings", "Gamma"), "1\n");
    EXPECT_EQ(get("Settings", "Percent"), "50% off\n");

    // crudini's own writing style ("key = value") reads back here.
    ASSERT_EQ(RunCommand("crudini --set " + ShellQuote(name) + " Settings Gamma 3").ExitCode, 0);
    ASSERT_EQ(RunCommand("crudini --set " + ShellQuote(name) + " New Key 'a b'").ExitCode, 0);
    TIniFile ini(name);
    EXPECT_EQ(ini.ReadInteger("Settings", "Gamma", 0), 3);
    EXPECT_EQ(ini.ReadString("new", "key", ""), "a b");
    EXPECT_TRUE(ini.ReadBool("Settings", "WB_Auto", false));

    // Python's reader accepts the file as a whole (no interpolation: values may hold %).
    ini.WriteString("New", "Other", "x");
    std::string py =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "print(';'.join(s+':'+','.join(k+'='+c[s][k] for k in c[s]) for s in c.sections()))\n";
    WriteFile(t / "read.py", py);
    auto r = RunCommand("python3 " + ShellQuote(t / "read.py") + " " + ShellQuote(name));
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Output, "Directories:RAW=/home/u/My Pictures;Settings:Gamma=3,WB_Auto=1,Percent=50% off;New:Key=a b,Other=x\n");
}

TEST(SysIniFile, BareNamesLiveInTheConfigFolder) {
    TempDir t;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", (t.Path() + "/").c_str(), 1);
    TIniFile bare("panels.ini");
    std::string name = bare.GetFileName();
    bare.WriteInteger("Panel", "Top", 5); // creates the folder
    if (saved)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(name, t / "tessarine/panels.ini");
    EXPECT_EQ(ReadFile(t / "tessarine/panels.ini"), "[Panel]\nTop=5\n");
    TIniFile absolute(t / "abs.ini");
    EXPECT_EQ(absolute.GetFileName(), t / "abs.ini");
    EXPECT_EQ(absolute.ReadString(" Panel ", " Top ", "d"), "d");
}

TEST(SysIniFile, RegistryIniFileLivesInTheConfigFolder) {
    TempDir t;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", t.Path().c_str(), 1);
    EXPECT_EQ(TRegistryIniFile::FileNameForKey("Software\\Maker\\..\\App"), t / "tessarine/registry/software/maker/app.ini");
    {
        TRegistryIniFile reg("Software\\Maker\\App");
        EXPECT_EQ(reg.ReadInteger("Panel", "Top", 7), 7);
        reg.WriteInteger("Panel", "Top", 12);
    }
    TRegistryIniFile again("software\\Maker\\App\\");
    int top = again.ReadInteger("panel", "top", 0);
    if (saved)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(FileExists(t / "tessarine/registry/software/maker/app.ini"));
    EXPECT_EQ(top, 12); // keys ignore case, as registry keys do
}

} // namespace
} // namespace tess
