#include "platform/sys/exception.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/lists.h"
#include "platform/sys/sysutils.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using test::FolderNames;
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

// A hand-made file in the old style: CR LF, blanks around "=", mixed case.
const char* kHandMade = "; written by hand\r\n"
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

// The same reading rules from the file at every call and from the text read once.
void CheckReadingRules(TCustomIniFile& ini) {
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
    const IntRow ints[] = {{"Gamma", 7, 2}, {"Bad", 5, 5},       {"Hex", 0, 31}, {"Dollar", 0, 16},
                           {"Empty", 3, 3}, {"Missing", -4, -4}, {"Float", 9, 9}};
    for (const auto& r : ints) EXPECT_EQ(ini.ReadInteger("Settings", r.key, r.def), r.want) << r.key;
    struct BoolRow {
        const char* key;
        bool def, want;
    };
    const BoolRow bools[] = {{"BoolOne", false, true}, {"BoolTwo", true, false},  {"BoolZero", true, false},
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

TEST(SysIniFile, ReadingRulesTable) {
    TempDir t;
    WriteFile(t / "raw.ini", kHandMade);
    {
        SCOPED_TRACE("TIniFile");
        TIniFile ini(t / "raw.ini");
        CheckReadingRules(ini);
    }
    {
        SCOPED_TRACE("TMemIniFile");
        TMemIniFile ini(t / "raw.ini");
        CheckReadingRules(ini);
    }
}

// Names outside ASCII match as AnsiSameText matches them, whichever class reads.
TEST(SysIniFile, NamesOutsideAsciiMatchAsAnsiSameText) {
    TempDir t;
    const std::string kelvin = "\xE2\x84\xAA"; // KELVIN SIGN, which may fold to "k"
    WriteFile(t / "u.ini", "[\xC3\x89t\xC3\xA9]\nCl\xC3\xA9=1\n" + kelvin + "ey=2\nkey=3\n[Other]\nx=4\n");
    TIniFile disk(t / "u.ini");
    TMemIniFile mem(t / "u.ini");
    struct Row {
        const char *section, *key;
    };
    const Row rows[] = {{"\xC3\xA9T\xC3\x89", "CL\xC3\x89"},
                        {"\xC3\xA9t\xC3\xA9", "key"},
                        {"\xC3\xA9t\xC3\xA9", "KEY"},
                        {"\xC3\xA9t\xC3\xA9", kelvin.c_str()},
                        {"other", "X"},
                        {"Et\xC3\xA9", "cl\xC3\xA9"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.section) + "/" + r.key);
        for (TCustomIniFile* ini : {static_cast<TCustomIniFile*>(&disk), static_cast<TCustomIniFile*>(&mem)}) {
            // The first key of the first section that AnsiSameText calls equal.
            std::string want = "none";
            if (AnsiSameText(r.section, "\xC3\x89t\xC3\xA9")) {
                const std::pair<std::string, std::string> keys[] = {
                    {"Cl\xC3\xA9", "1"}, {kelvin + "ey", "2"}, {"key", "3"}};
                for (const auto& [name, value] : keys)
                    if (AnsiSameText(r.key, name)) {
                        want = value;
                        break;
                    }
            } else if (AnsiSameText(r.section, "Other") && AnsiSameText(r.key, "x")) {
                want = "4";
            }
            EXPECT_EQ(ini->ReadString(r.section, r.key, "none"), want);
        }
    }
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
    EXPECT_EQ(ReadFile(name),
              "[Directories]\nRAW=/home/u/Pictures\n\n[Settings]\nGamma=4\nmd5=0\nTIFF=1\nFactor=1.1\n");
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

// What a file says, as the reading calls see it.
std::vector<std::string> Snapshot(TCustomIniFile& ini) {
    TStringList sections;
    ini.ReadSections(&sections);
    std::vector<std::string> all = Items(sections);
    for (int i = 0; i < sections.GetCount(); ++i) {
        TStringList values;
        ini.ReadSectionValues(sections.Get(i), &values);
        all.push_back("[" + sections.Get(i) + "] " + values.GetCommaText());
    }
    return all;
}

// One list of edits through both classes: the text read once and written once is
// the text the file gets when every edit goes to disk at once, and it reaches the
// disk only through UpdateFile.
TEST(SysIniFile, MemIniFileHoldsEditsUntilUpdateFile) {
    TempDir t;
    WriteFile(t / "disk.ini", kHandMade);
    WriteFile(t / "mem.ini", kHandMade);
    TIniFile disk(t / "disk.ini");
    TMemIniFile mem(t / "mem.ini");
    using Edit = std::function<void(TCustomIniFile&)>;
    const Edit edits[] = {
        [](TCustomIniFile& i) { i.WriteString("settings", "GAMMA", "3"); },
        [](TCustomIniFile& i) { i.WriteInteger("Settings", "New", 7); },
        [](TCustomIniFile& i) { i.WriteString("Fresh", "Path", "a\r\n[Injected]\nKey=evil"); },
        [](TCustomIniFile& i) { i.DeleteKey("Settings", "Bad"); },
        [](TCustomIniFile& i) { i.DeleteKey("SETTINGS", "single"); },
        [](TCustomIniFile& i) { i.EraseSection("Other"); },
        [](TCustomIniFile& i) { i.WriteBool(" Fresh ", "On", true); },
        [](TCustomIniFile& i) { i.WriteString("Other", "Back", "again"); },
        [](TCustomIniFile& i) { i.DeleteKey("Missing", "x"); },
    };
    EXPECT_EQ(Snapshot(mem), Snapshot(disk));
    for (size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(i);
        edits[i](disk);
        edits[i](mem);
        EXPECT_EQ(Snapshot(mem), Snapshot(disk)); // look-ups stay right through the edits
    }
    EXPECT_EQ(ReadFile(t / "mem.ini"), kHandMade);
    TStringList names, memNames;
    disk.ReadSections(&names);
    mem.ReadSections(&memNames);
    EXPECT_EQ(Items(memNames), (V{"Settings", "Fresh", "Other"}));
    EXPECT_EQ(Items(memNames), Items(names));
    for (const auto& section : Items(names)) {
        SCOPED_TRACE(section);
        TStringList values, memValues;
        disk.ReadSectionValues(section, &values);
        mem.ReadSectionValues(section, &memValues);
        EXPECT_EQ(Items(memValues), Items(values));
    }

    mem.UpdateFile();
    const std::string want =
        "; written by hand\r\n[Settings]\r\nGamma=3\r\nQuoted = \"  spaced  \"\r\n"
        "Half=\"open\r\nHex=0x1F\r\nDollar=$10\r\nBoolOne=1\r\nBoolTwo=2\r\nBoolZero=0\r\nEmpty=\r\n"
        "Float=1.5\r\n  Indented  =  v w  \r\n# another comment=1\r\nNew=7\r\n\r\n[ settings ]\r\n"
        "Gamma=99\r\nExtra=only here\r\n[Fresh]\r\nPath=a  [Injected] Key=evil\r\nOn=1\r\n\r\n"
        "[Other]\r\nBack=again\r\n";
    EXPECT_EQ(ReadFile(t / "mem.ini"), want);
    EXPECT_EQ(ReadFile(t / "disk.ini"), want);
    {
        TMemIniFile dropped(t / "mem.ini");
        dropped.WriteString("Settings", "Gamma", "0");
        dropped.EraseSection("Fresh");
    }
    EXPECT_EQ(ReadFile(t / "mem.ini"), want); // dropped without UpdateFile: nothing written
}

// A file the user may not write is kept, although its folder would let a rename
// replace it; root, whom no access test refuses, goes by the missing write bits.
TEST(SysIniFile, ReadOnlyFilesAreNeverReplaced) {
    TempDir t;
    std::string name = t / "raw.ini";
    const std::string old = "[A]\nk=old\n";
    struct Row {
        const char* what;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"TIniFile::WriteString", [&] { TIniFile(name).WriteString("A", "k", "new"); }},
        {"TIniFile::DeleteKey", [&] { TIniFile(name).DeleteKey("A", "k"); }},
        {"TIniFile::EraseSection", [&] { TIniFile(name).EraseSection("A"); }},
        {"TMemIniFile::UpdateFile",
         [&] {
             TMemIniFile ini(name);
             ini.WriteString("A", "k", "new");
             ini.UpdateFile();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFile(name, old);
        ASSERT_EQ(chmod(name.c_str(), 0444), 0);
        try {
            row.change();
            ADD_FAILURE() << "the read-only file was replaced";
        } catch (const EIniFileWriteError& e) {
            EXPECT_EQ(e.Message, "Unable to write to " + name);
            EXPECT_EQ(e.ErrorCode, EACCES);
        }
        EXPECT_EQ(ReadFile(name), old);
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        EXPECT_EQ(FolderNames(t.Path()), (V{"raw.ini"}));
        EXPECT_EQ(TMemIniFile(name).ReadString("A", "k", ""), "old"); // reading is not refused
        ASSERT_EQ(chmod(name.c_str(), 0644), 0);
    }
}

// A save that does not fit leaves the old file whole and no temporary behind;
// one that fits still goes through.
TEST(SysIniFile, AFullDiskKeepsTheOldFile) {
    test::SmallDisk disk(4);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // Two pages less a little: beside it, a new file of three pages does not fit.
    std::string name = disk / "raw.ini";
    std::string tail = "\n[A]\nk=old\n";
    std::string old = "; " + std::string(2 * test::SmallDisk::PageSize() - 40 - tail.size(), 'x') + tail;
    WriteFile(name, old);
    struct Row {
        const char* what;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"TIniFile", [&] { TIniFile(name).WriteString("A", "k", std::string(100, 'n')); }},
        {"TMemIniFile",
         [&] {
             TMemIniFile ini(name);
             for (int i = 0; i < 10; ++i) ini.WriteInteger("B", "key" + std::to_string(i), i);
             ini.UpdateFile();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.change();
            ADD_FAILURE() << "the save did not fail";
        } catch (const EIniFileWriteError& e) {
            EXPECT_EQ(e.Message, "Unable to write to " + name);
            EXPECT_EQ(e.ErrorCode, ENOSPC);
        }
        EXPECT_EQ(ReadFile(name), old);
        EXPECT_EQ(FolderNames(disk.Path()), (V{"raw.ini"}));
    }
    TIniFile(name).WriteString("A", "k", "new");
    EXPECT_EQ(TIniFile(name).ReadString("A", "k", ""), "new");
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
    TMemIniFile memFolder(t / "dir.ini");
    EXPECT_EQ(memFolder.ReadString("S", "K", "def"), "def");
    memFolder.WriteString("S", "K", "v");
    EXPECT_EQ(memFolder.ReadString("S", "K", "def"), "v");
    EXPECT_THROW(memFolder.UpdateFile(), EIniFileException);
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
        TMemIniFile lockedMem(t / "locked.ini");
        EXPECT_THROW(lockedMem.UpdateFile(), EIniFileException);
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
    std::string py = "import configparser,sys\n"
                     "c=configparser.ConfigParser(interpolation=None)\n"
                     "c.optionxform=str\n"
                     "c.read(sys.argv[1])\n"
                     "print(';'.join(s+':'+','.join(k+'='+c[s][k] for k in c[s]) for s in c.sections()))\n";
    WriteFile(t / "read.py", py);
    auto r = RunCommand("python3 " + ShellQuote(t / "read.py") + " " + ShellQuote(name));
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Output,
              "Directories:RAW=/home/u/My Pictures;Settings:Gamma=3,WB_Auto=1,Percent=50% off;New:Key=a b,Other=x\n");
}

TEST(SysIniFile, BareNamesLiveInTheConfigFolder) {
    TempDir t;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", (t.Path() + "/").c_str(), 1);
    TIniFile bare("panels.ini");
    std::string name = bare.GetFileName();
    bare.WriteInteger("Panel", "Top", 5); // creates the folder
    TempDir t2;
    setenv("XDG_CONFIG_HOME", t2.Path().c_str(), 1);
    TMemIniFile bareMem("panels.ini");
    std::string memName = bareMem.GetFileName();
    bareMem.WriteInteger("Panel", "Top", 6);
    bool createdEarly = DirectoryExists(t2 / "tessarine");
    bareMem.UpdateFile(); // creates the folder
    if (saved) setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(name, t / "tessarine/panels.ini");
    EXPECT_EQ(ReadFile(t / "tessarine/panels.ini"), "[Panel]\nTop=5\n");
    EXPECT_EQ(memName, t2 / "tessarine/panels.ini");
    EXPECT_FALSE(createdEarly);
    EXPECT_EQ(ReadFile(t2 / "tessarine/panels.ini"), "[Panel]\nTop=6\n");
    TIniFile absolute(t / "abs.ini");
    EXPECT_EQ(absolute.GetFileName(), t / "abs.ini");
    EXPECT_EQ(absolute.ReadString(" Panel ", " Top ", "d"), "d");
}

TEST(SysIniFile, RegistryIniFileLivesInTheConfigFolder) {
    TempDir t;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", t.Path().c_str(), 1);
    EXPECT_EQ(TRegistryIniFile::FileNameForKey("Software\\Maker\\..\\App"),
              t / "tessarine/registry/software/maker/app.ini");
    {
        TRegistryIniFile reg("Software\\Maker\\App");
        EXPECT_EQ(reg.ReadInteger("Panel", "Top", 7), 7);
        reg.WriteInteger("Panel", "Top", 12);
    }
    TRegistryIniFile again("software\\Maker\\App\\");
    int top = again.ReadInteger("panel", "top", 0);
    if (saved) setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(FileExists(t / "tessarine/registry/software/maker/app.ini"));
    EXPECT_EQ(top, 12); // keys ignore case, as registry keys do
}

// Any text, saved once, reads back as it read before, with either class.
TEST(SysIniFile, AnyTextReadsTheSameAfterASave) {
    static const char kAlphabet[] = "ab[] =;#\"'\r\n\t\xC3\x89\xC3\xA9\xEF\xBB\xBF";
    TempDir t;
    std::string name = t / "g.ini";
    for (uint32_t seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        std::string text;
        for (uint8_t b : test::PatternBytes(seed % 120, seed)) text += kAlphabet[b % (sizeof kAlphabet - 1)];
        WriteFile(name, text);
        TMemIniFile before(name);
        std::vector<std::string> read = Snapshot(before);
        TIniFile direct(name);
        EXPECT_EQ(Snapshot(direct), read);
        before.UpdateFile();
        TMemIniFile after(name);
        EXPECT_EQ(Snapshot(after), read);
    }
}

} // namespace
} // namespace tess
