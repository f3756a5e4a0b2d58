#include "imaging/core/filebuffer.h"
#include "imaging/core/streams.h"

#include "platform/kernel/tempfiles.h"
#include "platform/sys/exception.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>

namespace tess {
namespace {

using test::PatternBytes;
using test::TempDir;

bool FolderEmpty(const std::string& Path) { return std::filesystem::is_empty(Path); }

// Test folders have ASCII names.
// A stream that claims more bytes than it delivers.
class TLyingStream : public TMemoryStream {
public:
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
        if (Origin == TSeekOrigin::soEnd) return FPosition = GetSize() + 1000 + Offset;
        return TMemoryStream::Seek(Offset, Origin);
    }
};

TEST(NulStream, CountsWithoutStoring) {
    TNulStream s;
    uint8_t buf[10] = {};
    EXPECT_EQ(s.Write(buf, 10), 10);
    s.SetPosition(4);
    EXPECT_EQ(s.Write(buf, 2), 2);
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(s.GetSize(), 10);
    // Reading counts like writing, and seeking past the end raises the size.
    EXPECT_EQ(s.Read(buf, 3), 3);
    EXPECT_EQ(s.Seek(20, TSeekOrigin::soBeginning), 20);
    EXPECT_EQ(s.GetSize(), 20);
    EXPECT_EQ(s.Seek(-5, TSeekOrigin::soEnd), 15);
}

TEST(MemStream, ReadsCallerMemoryAndNeverWrites) {
    auto data = PatternBytes(100);
    auto copy = data;
    TRDMemStream s(data.data(), 100);
    uint8_t buf[40];
    EXPECT_EQ(s.Write(buf, 10), 0);
    s.SetSize(5);
    EXPECT_EQ(s.GetSize(), 100);
    s.SetPosition(70);
    EXPECT_EQ(s.Read(buf, 40), 30);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 70, 30));
    EXPECT_EQ(s.Read(buf, 40), 0);
    EXPECT_EQ(data, copy);
}

TEST(BufferedReadStream, RelativeViewOfTheSource) {
    auto data = PatternBytes(20000);
    TMemoryStream src;
    src.WriteBuffer(data.data(), int64_t(data.size()));
    src.SetPosition(100);
    TRDBufferedReadStream s(&src, true, 8192);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.GetSize(), 20000 - 100);
    s.SetPosition(0);
    EXPECT_EQ(src.GetPosition(), 100 + 8192); // refilled from 100

    // A read of 10 bytes 4 bytes before the end gives 4, then nothing.
    s.SetPosition(s.GetSize() - 4);
    uint8_t buf[10];
    EXPECT_EQ(s.Read(buf, 10), 4);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 19996, 4));
    EXPECT_EQ(s.Read(buf, 10), 0);
    EXPECT_EQ(s.Read(buf, 1), 0);

    // From the start with Relative false the whole source shows.
    TRDBufferedReadStream whole(&src, false, 8192);
    EXPECT_EQ(whole.GetSize(), 20000);
}

TEST(BufferedReadStream, MixedReadsMatchTheSource) {
    auto data = PatternBytes(5000, 7);
    TMemoryStream src;
    src.WriteBuffer(data.data(), int64_t(data.size()));
    for (int bufferSize : {1, 7, 64, 8192}) {
        src.SetPosition(0);
        TRDBufferedReadStream s(&src, false, bufferSize);
        std::vector<uint8_t> got;
        uint8_t buf[300];
        for (int i = 0;; ++i) {
            int64_t want = i % 3 == 0 ? 1 : (i * 37) % 300;
            int64_t n = s.Read(buf, want);
            if (n == 0 && want > 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        EXPECT_EQ(got, data) << "buffer " << bufferSize;
    }
}

// A seek inside the buffered bytes reads nothing from the source, and one away
// from them reads at the next read: a parser that hops to a value and back costs
// no reads.
TEST(BufferedReadStream, SeeksReadOnlyWhenTheBytesAreNotBuffered) {
    auto data = PatternBytes(20000, 3);
    test::CountingStream src(data.data(), int64_t(data.size()));
    TRDBufferedReadStream s(&src, false, 8192);
    EXPECT_EQ(src.Reads, 1);
    uint8_t buf[16];
    struct Hop {
        int64_t To;
        int64_t Reads; // of the source so far
    } hops[] = {{4000, 1}, {100, 1}, {8180, 2}, {15000, 2}, {12000, 2}, {8185, 3}, {30, 4}};
    for (const Hop& h : hops) {
        SCOPED_TRACE(h.To);
        s.SetPosition(h.To);
        s.SetPosition(19990); // away and back without reading
        s.SetPosition(h.To);
        ASSERT_EQ(s.Read(buf, 16), 16);
        EXPECT_EQ(0, std::memcmp(buf, data.data() + h.To, 16));
        EXPECT_EQ(src.Reads, h.Reads);
    }
}

// A jump away from the buffer reads a little; reads that run on, skip a little
// or step back into what was just read grow the window back to the whole
// buffer. A reader hopping through scattered directories does not read a whole
// buffer for each, and one reading on does not pay for the small windows.
TEST(BufferedReadStream, AJumpReadsLittleAndReadingOnGrowsTheWindowBack) {
    constexpr int32_t kBuffer = 64 * 1024;
    const auto data = PatternBytes(4 << 20, 5);
    const int64_t size = int64_t(data.size());
    uint8_t buf[100];
    {
        test::CountingStream src(data.data(), size);
        TRDBufferedReadStream s(&src, false, kBuffer);
        const int64_t first = src.BytesRead;
        EXPECT_EQ(first, kBuffer); // the first fill is a whole buffer
        int64_t at = 0;
        for (int i = 0; i < 500; ++i) {
            at = (at + 7919 * 18) % (size - 18);
            s.SetPosition(at);
            ASSERT_EQ(s.Read(buf, 18), 18);
            ASSERT_EQ(0, std::memcmp(buf, data.data() + at, 18)) << at;
        }
        EXPECT_LE(src.BytesRead - first, 500 * 4096);
    }
    struct Walk {
        const char* Name;
        int64_t StepBack; // bytes stepped back after each read, none: reads on
        int64_t Skip;     // bytes skipped after each read
    } walks[] = {{"reads on", 0, 0}, {"skips", 0, 300}, {"steps back", 2000, 0}};
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.Name);
        test::CountingStream src(data.data(), size);
        TRDBufferedReadStream s(&src, false, kBuffer);
        s.SetPosition(size / 2); // a jump: the window starts small
        int64_t at = size / 2, reads = 0;
        while (at + 100 <= size) {
            ASSERT_EQ(s.Read(buf, 100), 100);
            ASSERT_EQ(0, std::memcmp(buf, data.data() + at, 100)) << at;
            at += 100 + w.Skip;
            // Each read crossing into new bytes steps back, as a reader
            // measuring a frame across the buffer's end and decoding it.
            if (w.StepBack && ++reads % 700 == 0) at -= w.StepBack;
            s.SetPosition(at);
        }
        // Four small windows, then whole ones (twice over for the steps back).
        EXPECT_LE(src.Reads, 1 + 4 + 2 * (size / 2 / kBuffer + 1));
    }
}

// Over another buffered stream, one reads that one's source itself: what the
// other holds is copied, not read again, positions are the other's (or
// relative to where it stood), and when it goes the other stands where the
// reading ended and counts it as consumed.
TEST(BufferedReadStream, OverAnotherItReadsTheSourceOnceAndLeavesItWhereReadingEnded) {
    const auto data = PatternBytes(200'000, 9);
    test::CountingStream src(data.data(), int64_t(data.size()));
    TRDBufferedReadStream outer(&src, false, 64 * 1024);
    uint8_t buf[3000];
    outer.SetPosition(1000);
    ASSERT_EQ(outer.Read(buf, 10), 10);
    const int64_t reads = src.Reads;
    {
        TRDBufferedReadStream inner(&outer, true, 8192);
        EXPECT_EQ(inner.GetPosition(), 0);
        EXPECT_EQ(inner.GetSize(), 200'000 - 1010);
        ASSERT_EQ(inner.Read(buf, 3000), 3000);
        EXPECT_EQ(0, std::memcmp(buf, data.data() + 1010, 3000));
        EXPECT_EQ(src.Reads, reads); // all of it from the other's buffer
        inner.SetPosition(150'000);
        ASSERT_EQ(inner.Read(buf, 10), 10);
        EXPECT_EQ(0, std::memcmp(buf, data.data() + 151'010, 10));
        EXPECT_GT(src.Reads, reads);
        // Mixed reads across both buffers' ends match the source.
        inner.SetPosition(60'000);
        std::vector<uint8_t> got;
        for (int i = 0; got.size() < 20'000; ++i) {
            const int64_t n = inner.Read(buf, 1 + (i * 53) % 2999);
            got.insert(got.end(), buf, buf + n);
        }
        EXPECT_EQ(0, std::memcmp(got.data(), data.data() + 61'010, got.size()));
        inner.SetPosition(100);
    }
    EXPECT_EQ(outer.GetPosition(), 1110);
    EXPECT_GE(outer.GetConsumed(), 151'020);
    ASSERT_EQ(outer.Read(buf, 10), 10);
    EXPECT_EQ(0, std::memcmp(buf, data.data() + 1110, 10));
    {
        // Not relative: the other's own positions.
        TRDBufferedReadStream inner(&outer, false, 8192);
        EXPECT_EQ(inner.GetPosition(), 1120);
        EXPECT_EQ(inner.GetSize(), 200'000);
    }
}

TEST(BufferedReadStream, WriteRaisesAndShortSourceEnds) {
    TLyingStream src;
    auto data = PatternBytes(50);
    src.WriteBuffer(data.data(), 50);
    src.SetPosition(0);
    TRDBufferedReadStream s(&src, false, 16);
    uint8_t buf[200];
    // The source promises 1050 bytes but has 50: the read stops instead of spinning.
    EXPECT_EQ(s.Read(buf, 200), 50);
    try {
        s.Write(buf, 1);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TRDBufferedReadStream cannot write!");
    }
}

TEST(WideFileStream, CreatesOpensAndRefusesBadModes) {
    TempDir dir;
    std::wstring name = test::Wide(dir.Path()) + L"/b\u00E9d.raw";
    {
        TRDWideFileStream f(name, 0xFFFF);
        f.WriteBuffer("hello", 5);
    }
    EXPECT_EQ(test::ReadFile(dir / "b\u00E9d.raw"), "hello");
    {
        TRDWideFileStream f(name, 0x20); // read, others may read
        char buf[5];
        f.ReadBuffer(buf, 5);
        EXPECT_EQ(std::string(buf, 5), "hello");
        // No sharing: a second open that wants the file alone is refused.
        EXPECT_THROW(TRDWideFileStream(name, 0x10), EFOpenError);
    }
    EXPECT_THROW(TRDWideFileStream(name, 3), EFOpenError);
    EXPECT_THROW(TRDWideFileStream(name, 0x50), EFOpenError);
    try {
        TRDWideFileStream(test::Wide(dir / "missing"), 0);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message, "Cannot open file \"" + (dir / "missing") + "\". " + std::strerror(ENOENT));
    }
    EXPECT_THROW(TRDWideFileStream(test::Wide(dir / "no/such"), 0xFFFF), EFCreateError);
}

TEST(WideFileStream, AFileCreatedIsHeldAloneUntilFreed) {
    TempDir dir;
    const std::string path = dir / "held.raw";
    const std::wstring name = test::Wide(path);
    test::WriteFile(path, "keep");
    {
        // Someone reads the file and shares nothing: creating it over them fails
        // and leaves their bytes alone.
        TRDWideFileStream reader(name, 0x10);
        EXPECT_THROW(TRDWideFileStream(name, 0xFFFF), EFCreateError);
        EXPECT_EQ(test::ReadFile(path), "keep");
    }
    {
        // A file being created shares nothing: every other open is refused,
        // whatever it would share itself.
        TRDWideFileStream writer(name, 0xFFFF);
        writer.WriteBuffer("new", 3);
        for (uint16_t mode : {0x00, 0x20, 0x40, 0x42}) {
            SCOPED_TRACE(mode);
            EXPECT_THROW(TRDWideFileStream(name, mode), EFOpenError);
        }
        EXPECT_THROW(TRDWideFileStream(name, 0xFFFF), EFCreateError);
    }
    EXPECT_EQ(test::ReadFile(path), "new");
    // Opens that share reading meet.
    TRDWideFileStream a(name, 0x20);
    TRDWideFileStream b(name, 0x40);
    EXPECT_EQ(b.GetSize(), 3);
}

TEST(WideFileStream, NamesInUTF16PairsAndCodePointsOpenOneFile) {
    TempDir dir;
    const std::wstring pair = {wchar_t(0xD83D), wchar_t(0xDE00)};
    {
        TRDWideFileStream f(test::Wide(dir.Path()) + L"/a" + pair + L".raw", 0xFFFF);
        f.WriteBuffer("x", 1);
    }
    EXPECT_EQ(test::ReadFile(dir / "a\xF0\x9F\x98\x80.raw"), "x");
    TRDWideFileStream again(test::Wide(dir.Path()) + L"/a\U0001F600.raw", 0);
    EXPECT_EQ(again.GetSize(), 1);
}

TEST(TemporaryFileStream, FileIsGoneAfterClose) {
    TempDir dir;
    std::string name = RDUniqueTempFileName("IMG", dir.Path() + "/");
    {
        TRDTemporaryFileStream s(name);
        auto data = PatternBytes(1000);
        s.WriteBuffer(data.data(), 1000);
        s.SetPosition(0);
        std::vector<uint8_t> back(1000);
        s.ReadBuffer(back.data(), 1000);
        EXPECT_EQ(back, data);
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_TRUE(FolderEmpty(dir.Path()));
    {
        // While the stream lives its file is its own: no second temporary
        // stream and no other open reach it.
        TRDTemporaryFileStream s(name);
        s.WriteBuffer("abc", 3);
        EXPECT_TRUE(std::filesystem::exists(name));
        EXPECT_THROW(TRDTemporaryFileStream{name}, EInOutError);
        EXPECT_THROW(TRDWideFileStream(test::Wide(name), 0x40), EFOpenError);
        EXPECT_THROW(TRDWideFileStream(test::Wide(name), 0xFFFF), EFCreateError);
        EXPECT_EQ(s.GetSize(), 3);
    }
    EXPECT_FALSE(std::filesystem::exists(name));
    // An existing name is refused rather than truncated.
    test::WriteFile(dir / "taken", "keep");
    EXPECT_THROW(TRDTemporaryFileStream(dir / "taken"), EInOutError);
    EXPECT_EQ(test::ReadFile(dir / "taken"), "keep");
}

TEST(TempNames, FormatAndUniqueness) {
    TempDir dir;
    std::string folder = dir.Path() + "/";
    std::string a = RDUniqueTempFileName("IMG", folder);
    std::string b = RDUniqueTempFileName("IMG", folder);
    EXPECT_TRUE(std::regex_match(a, std::regex(folder + "IMG-[0-9A-F]{8}\\.tmp")));
    EXPECT_NE(a, b);
}

TEST(TempFolder, TheSettingElseTheSystemFolder) {
    RDTempFolderSetting.clear();
    EXPECT_EQ(RDTempFolder(), GetTempPath());
    RDTempFolderSetting = "/some/where";
    EXPECT_EQ(RDTempFolder(), "/some/where/");
    RDTempFolderSetting = "/some/where/";
    EXPECT_EQ(RDTempFolder(), "/some/where/");
    RDTempFolderSetting.clear();
}

TEST(StringRecords, RoundTripAndDamagedLengths) {
    TMemoryStream s;
    RDSaveStringToStream(&s, "layer one");
    RDSaveStringToStream(&s, "");
    EXPECT_EQ(s.GetSize(), 4 + 9 + 4);
    s.SetPosition(0);
    std::string text;
    RDLoadStringFromStream(&s, text);
    EXPECT_EQ(text, "layer one");
    RDLoadStringFromStream(&s, text);
    EXPECT_EQ(text, "");

    const std::vector<std::vector<uint8_t>> damaged = {
        {0xFF, 0xFF, 0xFF, 0xFF},           // negative
        {0x00, 0x00, 0x00, 0x7F, 'a', 'b'}, // claims 2 GB, has 2 bytes
        {0x05, 0x00, 0x00, 0x00, 'a'},      // cut short
        {0x05, 0x00},                       // length cut short
    };
    for (const auto& bytes : damaged) {
        TRDMemStream m(bytes.data(), int64_t(bytes.size()));
        EXPECT_THROW(RDLoadStringFromStream(&m, text), EReadError);
    }
}

class FileBufferTest : public ::testing::Test {
protected:
    void SetUp() override { RDTempFolderSetting = dir.Path(); }
    void TearDown() override { RDTempFolderSetting.clear(); }
    TempDir dir;
};

TEST_F(FileBufferTest, MapsReadAndWriteBack) {
    for (bool useFile : {true, false}) {
        TRDFileBuffer fb;
        ASSERT_TRUE(fb.AllocateFile("IMG", useFile, 4096));
        EXPECT_TRUE(fb.IsAllocated());
        // The buffer keeps the name chosen for its file, which has none on the disk.
        EXPECT_EQ(fb.FileName.rfind(dir.Path() + "/IMG-", 0), 0u);
        EXPECT_TRUE(FolderEmpty(dir.Path()));
        auto* w = static_cast<uint8_t*>(fb.Map(rdaWrite, 1000, 100));
        std::memset(w, 0xAB, 100);
        fb.UnMap(w);
        auto* r = static_cast<uint8_t*>(fb.Map(rdaRead, 1000, 100));
        EXPECT_EQ(r[0], 0xAB);
        EXPECT_EQ(r[99], 0xAB);
        r[0] = 0x11; // read-only map: not written back
        fb.UnMap(r);
        auto* rw = static_cast<uint8_t*>(fb.Map(rdaReadWrite, 999, 3));
        EXPECT_EQ(rw[0], 0);
        EXPECT_EQ(rw[1], 0xAB);
        rw[2] = 0x22;
        fb.Map(rdaRead, 0, 10);
        EXPECT_EQ(fb.GetMapCount(), 2u);
        fb.UnMapAll(); // writes the read-write map back
        EXPECT_EQ(fb.GetMapCount(), 0u);
        auto* check = static_cast<uint8_t*>(fb.Map(rdaRead, 1000, 2));
        EXPECT_EQ(check[0], 0xAB);
        EXPECT_EQ(check[1], 0x22);
        fb.DeAllocate();
        EXPECT_FALSE(fb.IsAllocated());
        EXPECT_TRUE(FolderEmpty(dir.Path()));
    }
}

TEST_F(FileBufferTest, CopiesFileToFileInPieces) {
    const int64_t size = 2 * 1048576 + 12345;
    auto data = PatternBytes(size_t(size), 3);
    TRDFileBuffer a, b;
    ASSERT_TRUE(a.AllocateFile("IMG", true, size));
    ASSERT_TRUE(b.AllocateFile("IMG", true, size));
    EXPECT_NE(a.FileName, b.FileName);
    auto* w = a.Map(rdaWrite, 0, size);
    std::memcpy(w, data.data(), size_t(size));
    // CopyTo writes pending maps back first.
    a.CopyTo(&b, 10, size - 10);
    auto* r = static_cast<uint8_t*>(b.Map(rdaRead, 0, size));
    EXPECT_EQ(0, std::memcmp(r + 10, data.data() + 10, size_t(size - 10)));
    EXPECT_EQ(r[0], 0);
}

TEST_F(FileBufferTest, MissingFolderGivesFalse) {
    RDTempFolderSetting = dir / "missing";
    TRDFileBuffer fb;
    EXPECT_FALSE(fb.AllocateFile("IMG", true, 100));
    EXPECT_FALSE(fb.IsAllocated());
}

} // namespace
} // namespace tess
