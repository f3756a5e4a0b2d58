#include "app/batchscript.h"

#include "app/commandlines.h"
#include "app/options.h"
#include "platform/sys/exception.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::HaveProgram;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// Names that would run something if they reached sh unquoted.
const char* kAwkwardNames[] = {
    "plain.cr2",          "two words.cr2",           "it's.cr2",
    "say \"hi\".cr2",     "$(touch pwned).cr2",      "`touch pwned`.cr2",
    "a;touch pwned;.cr2", "a&touch pwned&.cr2",      "100%.cr2",
    "back\\slash\\n.cr2", "line\ntouch pwned\n.cr2", "-n.cr2",
    "${HOME}.cr2",
};

TEST(BatchScript, TIFFScriptText) {
    TConversionOptions o;
    o.Reset(true);
    o.detailsCheck = false;
    TConverterParameters p;
    p.LoadParameters(o);
    // The copy goes under a temporary name; the run names it a b.TIF once it is whole.
    std::string script = TIFFScript(p.DcrawCommand("/opt/tess/", RawNameInItsFolder("/raw/a b.cr2")), "/raw/a b.cr2",
                                    "/out/a b.TIF.tessarine-new", "2049:77");
    EXPECT_EQ(script, "#!/bin/sh\n"
                      "# shellcheck disable=SC2016,SC2289\n"
                      "echo\n"
                      "printf '%s\\n' 'Converting file a b.cr2 to TIFF. PLEASE WAIT ...'\n"
                      "cd -P -- '/raw' || exit\n"
                      "if [ \"$(stat -c %d:%i .)\" != '2049:77' ]; then\n"
                      "  printf '%s\\n' 'The folder /raw is no longer the one the conversion began in.' >&2\n"
                      "  exit 120\n"
                      "fi\n"
                      "'/opt/tess/dcraw' -v -o 2 -w -q 3 -g 2.2 0 -H 0 -M -T './a b.cr2' || exit\n"
                      "if [ -h './a b.tiff' ] || { [ -e './a b.tiff' ] && { [ ! -f './a b.tiff' ] || "
                      "[ \"$(stat -c %h -- './a b.tiff')\" != 1 ]; }; }; then\n"
                      "  printf '%s\\n' 'a b.tiff is not a plain file of its own; it is left as it is.' >&2\n"
                      "  exit 121\n"
                      "fi\n"
                      "set -C\n"
                      "cat -- './a b.tiff' > '/out/a b.TIF.tessarine-new' || exit\n"
                      "rm -f -- './a b.tiff'\n"
                      "if [ -t 1 ]; then printf '\\033[H\\033[2J'; fi\n"
                      "echo\n"
                      "echo 'Conversion to TIFF done.'\n"
                      "echo\n");
    std::string dng = DNGScript(p.DNGCommand("/c/DNG Converter", "/out", "/raw/a b.cr2"), "/raw/a b.cr2");
    EXPECT_EQ(dng, "#!/bin/sh\n"
                   "# shellcheck disable=SC2016,SC2289\n"
                   "echo\n"
                   "printf '%s\\n' 'Converting file a b.cr2 to DNG. PLEASE WAIT ...'\n"
                   "'/c/DNG Converter' -u -e -p1 -cr5.4 -dng1.3 -d '/out' '/raw/a b.cr2' || exit\n"
                   "if [ -t 1 ]; then printf '\\033[H\\033[2J'; fi\n"
                   "echo\n"
                   "echo\n");
}

TEST(BatchScript, AwkwardNamesPassTheShellCheckers) {
    ASSERT_TRUE(HaveProgram("shellcheck")) << "scripts/setup installs shellcheck";
    TempDir dir;
    TConversionOptions o;
    o.Reset(true);
    TConverterParameters p;
    p.LoadParameters(o);
    int n = 0;
    for (const char* name : kAwkwardNames) {
        SCOPED_TRACE(name);
        std::string raw = std::string("/raw/") + name + "/" + name;
        std::string out = std::string("/out ") + name;
        std::string tiff = dir / ("tiff" + std::to_string(n) + ".sh");
        std::string dng = dir / ("dng" + std::to_string(n++) + ".sh");
        WriteScript(tiff, TIFFScript(p.DcrawCommand(std::string("/app ") + name + "/", RawNameInItsFolder(raw)), raw,
                                     out + "/x.TIF.tessarine-new", "1:2"));
        WriteScript(dng, DNGScript(p.DNGCommand(std::string("/c/") + name, out, raw), raw));
        for (const std::string& script : {tiff, dng}) {
            auto syntax = RunCommand("sh -n " + ShellQuote(script) + " 2>&1");
            EXPECT_EQ(syntax.ExitCode, 0) << syntax.Output;
            auto lint = RunCommand("shellcheck -s sh " + ShellQuote(script) + " 2>&1");
            EXPECT_EQ(lint.ExitCode, 0) << lint.Output;
        }
    }
}

// Runs the TIFF script of Dir/a.cr2 with a converter that writes nothing; its exit status.
int RunTIFFScript(const std::string& Dir, const std::string& Id, const std::string& Target) {
    TCommandLine converter;
    converter.AddName("true");
    WriteScript(Dir + "/../proc.bat", TIFFScript(converter, Dir + "/a.cr2", Target, Id));
    return RunCommand("/bin/sh " + ShellQuote(Dir + "/../proc.bat") + " >/dev/null 2>&1").ExitCode;
}

TEST(BatchScript, CopyNeverReplacesAFile) {
    // The converter's file is there; a file where the copy goes stays as it is and ends the script.
    struct Case {
        const char* Name;
        bool TargetExists;
    } cases[] = {{"new target", false}, {"existing target", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        ASSERT_EQ(mkdir((dir / "raw").c_str(), 0700), 0);
        std::string raw = dir / "raw/a.cr2", target = dir / "a.TIF.tessarine-new";
        test::WriteFile(IntermediateTIFFPath(raw), "converted");
        if (c.TargetExists) test::WriteFile(target, "someone else's");
        EXPECT_EQ(RunTIFFScript(dir / "raw", FolderId(dir / "raw"), target) != 0, c.TargetExists);
        EXPECT_EQ(test::ReadFile(target), c.TargetExists ? "someone else's" : "converted");
        EXPECT_EQ(access(IntermediateTIFFPath(raw).c_str(), F_OK) == 0, c.TargetExists);
    }
}

// Another folder at the RAW folder's path, or a converter's file that is a
// link: the script ends with its own status and touches nothing.
TEST(BatchScript, AFolderNotTheStepsOrALinkedFileIsNeitherCopiedNorRemoved) {
    struct Case {
        const char* Name;
        bool Replaced;
        const char* Link; // "hard" to the RAW file, "soft" to a file elsewhere, "" none
        int Status;
    } cases[] = {
        {"folder replaced", true, "", kFolderReplacedStatus},
        {"hard link to the RAW file", false, "hard", kNotConvertersFileStatus},
        {"symbolic link", false, "soft", kNotConvertersFileStatus},
        {"plain file", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string folder = dir / "raw", raw = folder + "/a.cr2", tiff = folder + "/a.tiff";
        const std::string target = dir / "a.TIF.tessarine-new";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        const std::string id = FolderId(folder);
        test::WriteFile(raw, "raw data");
        test::WriteFile(dir / "elsewhere", "the user's");
        if (std::string(c.Link) == "hard") ASSERT_EQ(link(raw.c_str(), tiff.c_str()), 0);
        else if (std::string(c.Link) == "soft") ASSERT_EQ(symlink((dir / "elsewhere").c_str(), tiff.c_str()), 0);
        else test::WriteFile(tiff, "converted");
        if (c.Replaced) {
            ASSERT_EQ(rename(folder.c_str(), (dir / "raw.moved").c_str()), 0);
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            test::WriteFile(tiff, "the user's own");
        }
        EXPECT_EQ(RunTIFFScript(folder, id, target), c.Status);
        EXPECT_EQ(access(target.c_str(), F_OK) == 0, c.Status == 0);
        if (c.Status == 0) continue;
        EXPECT_EQ(test::ReadFile(tiff), c.Replaced                      ? "the user's own"
                                        : std::string(c.Link) == "hard" ? "raw data"
                                                                        : "the user's");
        EXPECT_EQ(test::ReadFile(c.Replaced ? dir / "raw.moved/a.cr2" : raw), "raw data");
    }
}

TEST(BatchScript, ScriptIsPrivateAndWriteFailureRaises) {
    TempDir dir;
    WriteScript(dir / "proc.bat", "old text that is longer\n");
    WriteScript(dir / "proc.bat", "echo\n");
    EXPECT_EQ(test::ReadFile(dir / "proc.bat"), "echo\n");
    struct stat st {};
    ASSERT_EQ(stat((dir / "proc.bat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_THROW(WriteScript(dir / "missing/proc.bat", "echo\n"), EInOutError);
}

} // namespace
} // namespace tess
