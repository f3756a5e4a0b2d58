#include "app/checksum.h"

#include "hash/hash.h"
#include "platform/sys/exception.h"
#include "tests/support/testsupport.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tess {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

bool Md5sumAccepts(const std::string& Folder, const std::string& ChecksumFile) {
    return RunCommand("cd " + ShellQuote(Folder) + " && md5sum -c --strict " + ShellQuote(ChecksumFile) +
                      " >/dev/null 2>&1")
               .ExitCode == 0;
}

std::string Md5sumOf(const std::string& Path) {
    std::string out = RunCommand("md5sum < " + ShellQuote(Path)).Output;
    std::string hex = out.substr(0, 32);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

TEST(Checksum, FileHasTheFourLinesAndVerifies) {
    TempDir out;
    WriteFile(out / "a.TIF", test::PatternBytes(100000));
    ASSERT_TRUE(check_md5("TIFF", "/raw/a.cr2", out.Path()));
    std::string text = ReadFile(out / "a.TIF.md5");
    std::string head = "# MD5 checksum created by Tessarine\r\n# Generated ";
    ASSERT_EQ(text.substr(0, head.size()), head);
    std::string tail = "\r\n\r\n" + Md5sumOf(out / "a.TIF") + " *a.TIF\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_TRUE(Md5sumAccepts(out.Path(), "a.TIF.md5"));
}

TEST(Checksum, NamesEmptyOutputsAndReplacement) {
    TempDir out;
    // An empty output, a RAW name without extension, a DNG output.
    WriteFile(out / "raw.TIF", "");
    ASSERT_TRUE(check_md5("TIFF", "/raw/raw", out.Path()));
    EXPECT_NE(ReadFile(out / "raw.TIF.md5").find("D41D8CD98F00B204E9800998ECF8427E *raw.TIF\r\n"), std::string::npos);
    WriteFile(out / "b.DNG", "dng");
    ASSERT_TRUE(check_md5("DNG", "/raw/b.nef", out.Path()));
    EXPECT_TRUE(Md5sumAccepts(out.Path(), "b.DNG.md5"));

    // A second run replaces the file, with the new date.
    ASSERT_TRUE(check_md5("DNG", "/raw/b.nef", out.Path(), 0));
    std::string first = ReadFile(out / "b.DNG.md5");
    ASSERT_TRUE(check_md5("DNG", "/raw/b.nef", out.Path(), 86400 * 400));
    EXPECT_NE(ReadFile(out / "b.DNG.md5"), first);
    EXPECT_TRUE(Md5sumAccepts(out.Path(), "b.DNG.md5"));
    // Nothing else is left in the folder.
    EXPECT_EQ(RunCommand("ls -A " + ShellQuote(out.Path()) + " | wc -l").Output, "4\n");
}

TEST(Checksum, OutputInAnotherLetterCaseIsFoundAndNamed) {
    TempDir out;
    WriteFile(out / "c.dng", "lower case output");
    ASSERT_TRUE(check_md5("DNG", "/raw/c.CR2", out.Path()));
    EXPECT_NE(ReadFile(out / "c.DNG.md5").find(" *c.dng\r\n"), std::string::npos);
    EXPECT_TRUE(Md5sumAccepts(out.Path(), "c.DNG.md5"));
}

TEST(Checksum, MissingOutputLeavesNoChecksumFile) {
    TempDir out;
    WriteFile(out / "a.TIF.md5", "an older checksum");
    EXPECT_FALSE(check_md5("TIFF", "/raw/a.cr2", out.Path()));
    EXPECT_EQ(access((out / "a.TIF.md5").c_str(), F_OK), -1);
    // An unreadable output is no output either.
    ASSERT_EQ(mkdir((out / "d.TIF").c_str(), 0700), 0);
    EXPECT_FALSE(check_md5("TIFF", "/raw/d.cr2", out.Path()));
    EXPECT_EQ(access((out / "d.TIF.md5").c_str(), F_OK), -1);
}

TEST(Checksum, LongestNamesGetTheirChecksum) {
    TempDir out;
    // n...n.TIF.md5 is 255 bytes, the longest name a folder takes.
    std::string stem(247, 'n');
    WriteFile(out / (stem + ".TIF"), "tiff");
    ASSERT_TRUE(check_md5("TIFF", "/raw/" + stem + ".cr2", out.Path()));
    EXPECT_TRUE(Md5sumAccepts(out.Path(), stem + ".TIF.md5"));
    // One byte more: the checksum file cannot be named, and nothing is left behind.
    std::string longer(248, 'm');
    WriteFile(out / (longer + ".TIF"), "tiff");
    EXPECT_THROW(check_md5("TIFF", "/raw/" + longer + ".cr2", out.Path()), EInOutError);
    EXPECT_EQ(RunCommand("ls -A " + ShellQuote(out.Path()) + " | wc -l").Output, "3\n");
}

TEST(Checksum, GeneratedLineUsesTheUserFormats) {
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C", 1);
    tzset();
    EXPECT_EQ(GeneratedLine(1350914733), "# Generated 10/22/12 14:05:33");
}

// Counts what it is fed.
class TCountingHash : public TDG_hash {
public:
    TCountingHash() : TDG_hash(nullptr) {}
    void Update(const void*, uint64_t Size) override { Count += Size; }
    uint64_t Count = 0;
};

TEST(Checksum, OutputsOfFourGibibytesAndMoreAreHashedWhole) {
    const uint64_t size = (uint64_t(1) << 32) + 5;
    uint64_t left = size;
    TCountingHash hash;
    ASSERT_TRUE(HashAll(hash, [&](void*, int64_t Count) -> int64_t {
        int64_t n = static_cast<int64_t>(std::min<uint64_t>(left, static_cast<uint64_t>(Count)));
        left -= static_cast<uint64_t>(n);
        return n;
    }));
    EXPECT_EQ(hash.Count, size);
    // A read error is no digest.
    int calls = 0;
    EXPECT_FALSE(HashAll(hash, [&](void*, int64_t Count) -> int64_t { return ++calls < 3 ? Count : -1; }));
}

} // namespace
} // namespace tess
