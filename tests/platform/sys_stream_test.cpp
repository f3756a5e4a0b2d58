#include "platform/sys/exception.h"
#include "platform/sys/stream.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tess {
namespace {

using test::TempDir;

TEST(SysStream, FileStreamRoundTripSeekAndSize) {
    TempDir t;
    std::string name = t / "f.bin";
    auto bytes = test::PatternBytes(200000, 7);
    {
        TFileStream f(name, fmCreate);
        f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(f.GetSize(), 200000);
        EXPECT_EQ(f.GetPosition(), 200000);
        f.SetSize(1000);
        EXPECT_EQ(f.GetSize(), 1000);
        EXPECT_EQ(f.GetPosition(), 1000);
    }
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.GetFileName(), name);
    EXPECT_EQ(f.Seek(-10, TSeekOrigin::soEnd), 990);
    std::vector<uint8_t> got(10);
    EXPECT_EQ(f.Read(got.data(), 100), 10);
    EXPECT_EQ(0, std::memcmp(got.data(), bytes.data() + 990, 10));
    EXPECT_EQ(f.Read(got.data(), 10), 0);
    EXPECT_THROW(f.ReadBuffer(got.data(), 1), EReadError);
    f.SetPosition(0);
    TMemoryStream m;
    EXPECT_EQ(m.CopyFrom(&f, 0), 1000); // 0 copies the whole source
    EXPECT_EQ(m.GetSize(), 1000);
    EXPECT_EQ(0, std::memcmp(m.GetMemory(), bytes.data(), 1000));
    EXPECT_EQ(m.CopyFrom(&f, -5), 0);
    EXPECT_EQ(f.Write("x", 1), 0); // opened for reading only
}

TEST(SysStream, OpenFailuresNameTheFileAndReason) {
    TempDir t;
    try {
        TFileStream f(t / "missing.bin", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message, "Cannot open file \"" + t / "missing.bin" + "\". No such file or directory");
    }
    EXPECT_THROW(TFileStream(t / "no/such/dir.bin", fmCreate), EFCreateError);
    // A folder is not a file, although Linux would open it for reading.
    EXPECT_THROW(TFileStream(t.Path(), fmOpenRead), EFOpenError);
}

TEST(SysStream, ExclusiveShareKeepsOthersOut) {
    TempDir t;
    test::WriteFile(t / "s.bin", "abc");
    TFileStream first(t / "s.bin", fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(TFileStream(t / "s.bin", fmOpenRead | fmShareExclusive), EFOpenError);
    EXPECT_THROW(TFileStream(t / "s.bin", fmOpenRead | fmShareDenyWrite), EFOpenError);
    TFileStream shared(t / "s.bin", fmOpenRead | fmShareDenyNone); // no lock asked
    EXPECT_EQ(shared.GetSize(), 3);
}

TEST(SysStream, MemoryStreamEdges) {
    TMemoryStream m;
    EXPECT_EQ(m.Seek(5, TSeekOrigin::soBeginning), 5);
    EXPECT_EQ(m.Write("ab", 2), 2); // writing past the end fills the gap with zeros
    ASSERT_EQ(m.GetSize(), 7);
    EXPECT_EQ(static_cast<const char*>(m.GetMemory())[0], '\0');
    m.Seek(-3, TSeekOrigin::soBeginning); // before the start
    char buf[4] = {'z', 'z', 'z', 'z'};
    EXPECT_EQ(m.Read(buf, 4), 0);
    EXPECT_EQ(buf[0], 'z');
    EXPECT_EQ(m.Write("q", 1), 0);
    m.SetSize(3);
    EXPECT_EQ(m.GetPosition(), -3);
    m.SetPosition(10);
    m.SetSize(2);
    EXPECT_EQ(m.GetPosition(), 2);
    m.Clear();
    EXPECT_EQ(m.GetSize(), 0);

    TStringStream s("hello world");
    EXPECT_EQ(s.ReadString(5), "hello");
    EXPECT_EQ(s.ReadString(100), " world");
    EXPECT_EQ(s.ReadString(3), "");
    s.Seek(-20, TSeekOrigin::soCurrent);
    EXPECT_EQ(s.ReadString(3), "");
    s.SetPosition(6);
    s.WriteString("there!");
    EXPECT_EQ(s.GetDataString(), "hello there!");

    TempDir t;
    s.SaveToFile(t / "s.txt");
    TMemoryStream back;
    back.LoadFromFile(t / "s.txt");
    EXPECT_EQ(back.GetSize(), 12);
    EXPECT_EQ(back.GetPosition(), 0);
}

} // namespace
} // namespace tess
