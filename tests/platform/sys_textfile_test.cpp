#include "platform/sys/exception.h"
#include "platform/sys/textfile.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(SysTextFile, WriteAppendAndReadLines) {
    TempDir t;
    TTextFile f;
    AssignFile(f, t / "a.md5");
    f.LineBreak = "\r\n";
    Rewrite(f);
    Writeln(f, "# MD5 checksums");
    Write(f, "abc");
    Write(f, " *a.TIF");
    Writeln(f);
    CloseFile(f);
    EXPECT_EQ(ReadFile(t / "a.md5"), "# MD5 checksums\r\nabc *a.TIF\r\n");
    f.LineBreak = "\n";
    Append(f);
    Writeln(f, "last");
    CloseFile(f);
    test::WriteFile(t / "mixed.txt", std::string(ReadFile(t / "a.md5")) + "cr\rno end");
    AssignFile(f, t / "mixed.txt");
    Reset(f);
    std::vector<std::string> lines;
    std::string line;
    while (!Eof(f) && ReadLn(f, line)) lines.push_back(line);
    CloseFile(f);
    EXPECT_EQ(lines, (std::vector<std::string>{"# MD5 checksums", "abc *a.TIF", "last", "cr", "no end"}));
}

TEST(SysTextFile, FailuresRaiseInOutErrors) {
    TempDir t;
    TTextFile f;
    AssignFile(f, t / "missing/x.txt");
    try {
        Rewrite(f);
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "Invalid filename");
    }
    AssignFile(f, t / "none.txt");
    try {
        Reset(f);
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "File not found");
        EXPECT_EQ(e.ErrorCode, 2);
    }
    EXPECT_THROW(Append(f), EInOutError);
    EXPECT_THROW(Writeln(f, "x"), EInOutError); // not open
    test::WriteFile(t / "r.txt", "x\n");
    AssignFile(f, t / "r.txt");
    Reset(f);
    EXPECT_THROW(Write(f, "y"), EInOutError); // open for reading
    CloseFile(f);
    EXPECT_THROW(CloseFile(f), EInOutError);
    if (access("/dev/full", W_OK) == 0) {
        AssignFile(f, "/dev/full");
        Rewrite(f);
        Writeln(f, "data");
        try {
            CloseFile(f);
            FAIL();
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message, "Disk full");
        }
    }
}

} // namespace
} // namespace tess
