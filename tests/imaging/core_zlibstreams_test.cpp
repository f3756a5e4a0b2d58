#include "imaging/core/zlibstreams.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::PatternBytes;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::vector<uint8_t> MemBytes(TMemoryStream& m) {
    auto* p = static_cast<const uint8_t*>(m.GetMemory());
    return {p, p + m.GetSize()};
}

// Text-like data: compressible, but not trivially.
std::vector<uint8_t> SampleData(size_t n) {
    std::vector<uint8_t> v = PatternBytes(n, 5);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t('a' + v[i] % 7);
    return v;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, TZCompressionLevel level) {
    TMemoryStream out;
    {
        TZCompressionStream z(&out, level);
        z.WriteBuffer(data.data(), int64_t(data.size()));
        z.Finish();
    }
    return MemBytes(out);
}

std::vector<uint8_t> DecompressAll(TStream* src) {
    TZDecompressionStream z(src);
    std::vector<uint8_t> out;
    uint8_t buf[1000];
    for (int64_t n; (n = z.Read(buf, sizeof(buf))) > 0;) out.insert(out.end(), buf, buf + n);
    return out;
}

struct PyJob {
    std::vector<uint8_t> in;
    std::string mode; // "d" decompress, "c<level>" compress, "dict" compress with a preset dictionary
};

// Runs python3's zlib over every job in one interpreter (its start-up is slow).
std::vector<std::vector<uint8_t>> Python(const TempDir& dir, const std::vector<PyJob>& jobs) {
    std::string args;
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::string in = dir / ("in" + std::to_string(i)), out = dir / ("out" + std::to_string(i));
        WriteFile(in, jobs[i].in);
        args += " " + ShellQuote(in) + " " + ShellQuote(out) + " " + jobs[i].mode;
    }
    std::string script =
        "import sys,zlib\n"
        "a=sys.argv[1:]\n"
        "for i in range(0,len(a),3):\n"
        "  d=open(a[i],'rb').read();m=a[i+2]\n"
        "  if m=='d': r=zlib.decompress(d)\n"
        "  elif m=='dict':\n"
        "    c=zlib.compressobj(6,zlib.DEFLATED,15,8,0,b'preset dictionary');r=c.compress(d)+c.flush()\n"
        "  else: r=zlib.compress(d,int(m[1:]))\n"
        "  open(a[i+1],'wb').write(r)\n";
    auto res = RunCommand("python3 -c " + ShellQuote(script) + args);
    EXPECT_EQ(res.ExitCode, 0);
    std::vector<std::vector<uint8_t>> outs;
    for (size_t i = 0; i < jobs.size(); ++i) outs.push_back(Bytes(ReadFile(dir / ("out" + std::to_string(i)))));
    return outs;
}

TEST(ZLibStreams, EmptyInputGivesACompleteStream) {
    struct Case {
        TZCompressionLevel level;
        std::vector<uint8_t> bytes;
    };
    for (const Case& c : {Case{zcDefault, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
                          Case{zcMax, {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
                          Case{zcFastest, {0x78, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}}}) {
        TMemoryStream out;
        { TZCompressionStream z(&out, c.level); } // the destructor finishes the data
        EXPECT_EQ(MemBytes(out), c.bytes) << int(c.level);
    }
}

TEST(ZLibStreams, PythonReadsWhatWeWrite) {
    TempDir dir;
    std::vector<PyJob> jobs;
    std::vector<std::vector<uint8_t>> want;
    for (size_t n : {size_t(1), size_t(1000), size_t(300000)}) {
        auto data = SampleData(n);
        for (TZCompressionLevel level : {zcNone, zcFastest, zcDefault, zcMax}) {
            jobs.push_back({Compress(data, level), "d"});
            want.push_back(data);
        }
    }
    EXPECT_EQ(Python(dir, jobs), want);
}

TEST(ZLibStreams, WeReadWhatPythonWrites) {
    TempDir dir;
    auto data = SampleData(200000);
    auto outs = Python(dir, {{data, "c0"}, {data, "c1"}, {data, "c6"}, {data, "c9"}});
    for (const auto& packed : outs) {
        TMemoryStream src;
        src.WriteBuffer(packed.data(), int64_t(packed.size()));
        src.SetPosition(0);
        EXPECT_EQ(DecompressAll(&src), data);

        void* out = nullptr;
        int64_t outSize = 0;
        ZDecompress(packed.data(), int64_t(packed.size()), out, outSize);
        ASSERT_EQ(outSize, int64_t(data.size()));
        EXPECT_EQ(std::memcmp(out, data.data(), data.size()), 0);
        std::free(out);
    }
}

TEST(ZLibStreams, PositionAndWritesInterleavedOnTheDestination) {
    auto a = SampleData(100000), b = SampleData(70000);
    TMemoryStream out;
    out.WriteBuffer("HEAD", 4);
    TZCompressionStream z(&out, zcDefault);
    EXPECT_THROW(z.Read(a.data(), 1), EZCompressionError);
    z.WriteBuffer(a.data(), int64_t(a.size()));
    // Someone else writes at the end of the destination in between.
    out.Seek(0, TSeekOrigin::soEnd);
    int64_t before = out.GetPosition();
    z.WriteBuffer(b.data(), int64_t(b.size()));
    EXPECT_EQ(z.GetPosition(), int64_t(a.size() + b.size()));
    EXPECT_EQ(z.GetSize(), int64_t(a.size() + b.size()));
    z.Finish();
    EXPECT_THROW(z.Write(a.data(), 1), EZCompressionError);
    EXPECT_GE(out.GetSize(), before);

    out.SetPosition(4);
    std::vector<uint8_t> want = a;
    want.insert(want.end(), b.begin(), b.end());
    EXPECT_EQ(DecompressAll(&out), want);
}

TEST(ZLibStreams, SourceIsLeftJustPastTheData) {
    auto data = SampleData(5000);
    auto packed = Compress(data, zcDefault);
    TMemoryStream src;
    src.WriteBuffer("xyz", 3);
    src.WriteBuffer(packed.data(), int64_t(packed.size()));
    src.WriteBuffer("TAIL", 4);
    src.SetPosition(3);
    EXPECT_EQ(DecompressAll(&src), data);
    EXPECT_EQ(src.GetPosition(), int64_t(3 + packed.size()));
    char tail[4];
    src.ReadBuffer(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
}

TEST(ZLibStreams, SeekRewindsAndSkips) {
    auto data = SampleData(50000);
    auto packed = Compress(data, zcDefault);
    TMemoryStream src;
    src.WriteBuffer("pre", 3); // the data need not start at 0
    src.WriteBuffer(packed.data(), int64_t(packed.size()));
    src.SetPosition(3);
    TZDecompressionStream z(&src);
    std::vector<uint8_t> buf(100);
    z.ReadBuffer(buf.data(), 100);
    EXPECT_EQ(z.GetPosition(), 100);

    EXPECT_EQ(z.Seek(0, TSeekOrigin::soBeginning), 0); // restart
    z.ReadBuffer(buf.data(), 10);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 10),
              std::vector<uint8_t>(data.begin(), data.begin() + 10));

    EXPECT_EQ(z.Seek(20000, TSeekOrigin::soBeginning), 20000); // skip forward
    z.ReadBuffer(buf.data(), 5);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 5),
              std::vector<uint8_t>(data.begin() + 20000, data.begin() + 20005));
    EXPECT_EQ(z.Seek(100, TSeekOrigin::soCurrent), 20105);
    EXPECT_THROW(z.Seek(50, TSeekOrigin::soBeginning), EZDecompressionError);
    EXPECT_THROW(z.Seek(-1, TSeekOrigin::soCurrent), EZDecompressionError);
    EXPECT_THROW(z.Seek(5, TSeekOrigin::soEnd), EZDecompressionError);
    EXPECT_EQ(z.Seek(0, TSeekOrigin::soEnd), int64_t(data.size()));
    EXPECT_THROW(z.Seek(10, TSeekOrigin::soCurrent), EReadError); // nothing left to skip
    EXPECT_THROW(z.Write(buf.data(), 1), EZDecompressionError);
}

TEST(ZLibStreams, BadDataIsAnErrorNeverALoop) {
    TempDir dir;
    auto data = SampleData(100000);
    auto packed = Compress(data, zcDefault);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + long(packed.size() / 2));
    std::vector<uint8_t> noTrailer(packed.begin(), packed.end() - 4);
    std::vector<uint8_t> garbage = packed;
    garbage[10] ^= 0xFF;
    garbage[11] ^= 0x55;
    std::vector<uint8_t> header = {0x78, 0x9D}; // not a multiple of 31
    for (const Case& c :
         {Case{"truncated", cut}, Case{"no trailer", noTrailer}, Case{"corrupt", garbage}, Case{"bad header", header},
          Case{"dictionary", Python(dir, {{data, "dict"}})[0]}, Case{"empty", {}}}) {
        TMemoryStream src;
        src.WriteBuffer(c.bytes.data(), int64_t(c.bytes.size()));
        src.SetPosition(0);
        EXPECT_THROW(DecompressAll(&src), EZDecompressionError) << c.name;
        void* out = reinterpret_cast<void*>(1);
        int64_t size = 7;
        EXPECT_THROW(ZDecompress(c.bytes.data(), int64_t(c.bytes.size()), out, size), EZDecompressionError) << c.name;
        EXPECT_EQ(out, nullptr);
    }
    // A short read, then the error: what came out before the cut is handed over.
    TMemoryStream src;
    src.WriteBuffer(cut.data(), int64_t(cut.size()));
    src.SetPosition(0);
    TZDecompressionStream z(&src);
    std::vector<uint8_t> big(data.size());
    int64_t n = z.Read(big.data(), int64_t(big.size()));
    EXPECT_GT(n, 0);
    EXPECT_LT(n, int64_t(data.size()));
    EXPECT_EQ(std::memcmp(big.data(), data.data(), size_t(n)), 0);
    EXPECT_THROW(z.Read(big.data(), 10), EZDecompressionError);
    // zlib's text for the code reaches the message.
    try {
        ZDecompressCheck(-3);
        FAIL();
    } catch (const EZDecompressionError& e) {
        EXPECT_EQ(e.Message, "data error");
    }
    EXPECT_EQ(ZCompressCheck(1), 1);
}

TEST(ZLibStreams, ZDecompressGrowsInSteps) {
    auto data = SampleData(1000);
    auto packed = Compress(std::vector<uint8_t>(5000, 'q'), zcMax); // tiny input, larger output
    ASSERT_LT(packed.size(), 256u);
    void* out = nullptr;
    int64_t size = 0;
    ZDecompress(packed.data(), int64_t(packed.size()), out, size);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(static_cast<uint8_t*>(out)[4999], 'q');
    std::free(out);
    auto packed2 = Compress(data, zcDefault);
    ZDecompress(packed2.data(), int64_t(packed2.size()), out, size, 1000); // exact estimate
    EXPECT_EQ(size, 1000);
    std::free(out);
    // An absurd estimate from a damaged size field reserves no absurd block.
    ZDecompress(packed2.data(), int64_t(packed2.size()), out, size, int64_t(1) << 50);
    EXPECT_EQ(size, 1000);
    std::free(out);
}

TEST(ZLibStreams, ProgressAfterEachBlock) {
    auto data = PatternBytes(300000, 9); // incompressible: several 64 KiB blocks
    TMemoryStream out;
    int calls = 0;
    {
        TZCompressionStream z(&out, zcNone);
        z.OnProgress = [&](TObject* sender) {
            EXPECT_EQ(sender, &z);
            ++calls;
        };
        z.WriteBuffer(data.data(), int64_t(data.size()));
    }
    EXPECT_GE(calls, 4);
    out.SetPosition(0);
    int reads = 0;
    TZDecompressionStream z(&out);
    z.OnProgress = [&](TObject*) { ++reads; };
    std::vector<uint8_t> back(data.size());
    z.ReadBuffer(back.data(), int64_t(back.size()));
    EXPECT_EQ(back, data);
    EXPECT_GE(reads, 4);
}

} // namespace
} // namespace tess
