#include "hash/md5.h"

#include "platform/sys/stream.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tess {
namespace {

using test::PatternBytes;

std::string Md5Hex(const void* data, uint64_t size) {
    TDG_md5 md5(nullptr);
    uint8_t digest[16];
    md5.Init();
    md5.Update(data, size);
    md5.Final(digest);
    return DigestToHex(digest, 16);
}

std::string Md5Hex(const std::string& s) { return Md5Hex(s.data(), s.size()); }

TEST(Md5, Rfc1321TestSuite) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [text, hex] : cases) EXPECT_EQ(Md5Hex(text), hex) << '"' << text << '"';
}

TEST(Md5, IdentityAndSelfTest) {
    TDG_md5 md5(nullptr);
    EXPECT_EQ(md5.GetId(), 16);
    EXPECT_EQ(md5.GetAlgorithm(), "MD5");
    EXPECT_EQ(md5.GetHashSize(), 128);
    EXPECT_TRUE(md5.SelfTest());
    // Stored values of a window definition load without effect.
    md5.SetId(3);
    md5.SetAlgorithm("SHA1");
    md5.SetHashSize(160);
    EXPECT_EQ(md5.GetId(), 16);
    EXPECT_EQ(md5.GetAlgorithm(), "MD5");
    EXPECT_EQ(md5.GetHashSize(), 128);

    TDG_hash base(nullptr);
    EXPECT_EQ(base.GetId(), -1);
    EXPECT_EQ(base.GetAlgorithm(), "");
    EXPECT_EQ(base.GetHashSize(), -1);
    EXPECT_FALSE(base.SelfTest());
}

// Any split of a message into Update calls gives the one-shot digest, across the
// padding boundaries (55 fits the length, 56..63 need an extra block).
TEST(Md5, ChunkedUpdatesMatchOneShot) {
    const auto data = PatternBytes(300);
    for (size_t len : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 129, 300}) {
        const std::string whole = Md5Hex(data.data(), len);
        for (size_t chunk : {1, 7, 55, 63, 64, 65, 200}) {
            TDG_md5 md5(nullptr);
            md5.Init();
            for (size_t off = 0; off < len; off += chunk) md5.Update(data.data() + off, std::min(chunk, len - off));
            uint8_t digest[16];
            md5.Final(digest);
            EXPECT_EQ(DigestToHex(digest, 16), whole) << "len " << len << " chunk " << chunk;
        }
    }
}

TEST(Md5, UpdateWithSizeZeroChangesNothing) {
    TDG_md5 md5(nullptr);
    md5.Init();
    md5.UpdateString("ab");
    md5.Update(nullptr, 0);
    md5.UpdateString("c");
    uint8_t digest[16];
    md5.Final(digest);
    EXPECT_EQ(DigestToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, FilesOfManySizesMatchMd5sum) {
    if (!test::HaveProgram("md5sum")) GTEST_SKIP() << "md5sum not installed";
    test::TempDir dir;
    const size_t sizes[] = {0, 1, 55, 56, 63, 64, 65, 8191, 8192, 8193, 65537, 3 * 1024 * 1024 + 5, 5'000'000};
    std::string names;
    for (size_t size : sizes) {
        std::string path = dir / ("f" + std::to_string(size));
        test::WriteFile(path, PatternBytes(size, static_cast<uint32_t>(size + 1)));
        names += " " + test::ShellQuote(path);
    }
    auto result = test::RunCommand("md5sum" + names);
    ASSERT_EQ(result.ExitCode, 0);
    std::istringstream lines(result.Output);
    for (size_t size : sizes) {
        std::string expected, name;
        lines >> expected >> name;
        TFileStream file(dir / ("f" + std::to_string(size)), fmOpenRead);
        TDG_md5 md5(nullptr);
        md5.Init();
        md5.UpdateStream(&file, file.GetSize());
        uint8_t digest[16];
        md5.Final(digest);
        EXPECT_EQ(DigestToHex(digest, 16), expected) << size << " bytes";
    }
}

// A message longer than 2^32 bits carries into the high half of the length.
TEST(Md5, LengthCarriesPast512MiB) {
    if (!test::HaveProgram("md5sum")) GTEST_SKIP() << "md5sum not installed";
    const uint64_t total = (uint64_t{1} << 29) + 100;
    auto result = test::RunCommand("head -c " + std::to_string(total) + " /dev/zero | md5sum");
    ASSERT_EQ(result.ExitCode, 0);
    std::vector<uint8_t> zeros(1 << 20);
    TDG_md5 md5(nullptr);
    md5.Init();
    for (uint64_t left = total; left > 0;) {
        uint64_t n = std::min<uint64_t>(left, zeros.size());
        md5.Update(zeros.data(), n);
        left -= n;
    }
    uint8_t digest[16];
    md5.Final(digest);
    EXPECT_EQ(DigestToHex(digest, 16), result.Output.substr(0, 32));
}

TEST(Md5, UpdateStreamReadsFromPositionUpToSize) {
    const auto data = PatternBytes(2200000);
    constexpr uint64_t kMiB = 1048576;
    for (uint64_t size : {uint64_t{0}, uint64_t{1}, uint64_t{8191}, uint64_t{8192}, uint64_t{8193}, uint64_t{16384},
                          uint64_t{16385}, uint64_t{19999}, kMiB - 1, kMiB, kMiB + 1, 2 * kMiB + 3}) {
        TMemoryStream stream;
        stream.WriteBuffer(data.data(), data.size());
        stream.SetPosition(1);
        TDG_md5 md5(nullptr);
        md5.Init();
        md5.UpdateStream(&stream, size);
        uint8_t digest[16];
        md5.Final(digest);
        EXPECT_EQ(DigestToHex(digest, 16), Md5Hex(data.data() + 1, size)) << size;
        EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(1 + size));
    }
}

TEST(Md5, UpdateStreamOnShortStreamTakesWhatThereIs) {
    TStringStream stream("abc");
    TDG_md5 md5(nullptr);
    md5.Init();
    md5.UpdateStream(&stream, 100000);
    uint8_t digest[16];
    md5.Final(digest);
    EXPECT_EQ(DigestToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, UseWithoutInitRaises) {
    TDG_md5 md5(nullptr);
    uint8_t digest[16] = {};
    auto expectNotInitialized = [](auto&& call) {
        try {
            call();
            FAIL() << "no exception";
        } catch (const EDG_hash& e) {
            EXPECT_STREQ(e.what(), "Hash not initialized");
        }
    };
    expectNotInitialized([&] { md5.Update("x", 1); });
    expectNotInitialized([&] { md5.Update(nullptr, 0); });
    expectNotInitialized([&] { md5.Final(digest); });
    expectNotInitialized([&] { md5.UpdateString("abc"); });
    TStringStream stream("abc");
    expectNotInitialized([&] { md5.UpdateStream(&stream, 3); });
    md5.UpdateStream(&stream, 0); // no bytes asked for, nothing to refuse

    // Final ends the message: a second Final or a later Update needs a new Init.
    md5.Init();
    md5.UpdateString("abc");
    md5.Final(digest);
    EXPECT_EQ(DigestToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
    expectNotInitialized([&] { md5.Final(digest); });
    expectNotInitialized([&] { md5.Update("x", 1); });

    // Wipe drops a message half way.
    md5.Init();
    md5.UpdateString("partial");
    md5.Wipe();
    expectNotInitialized([&] { md5.Final(digest); });

    // Init starts afresh from either state.
    md5.Init();
    md5.UpdateString("junk");
    md5.Init();
    md5.UpdateString("abc");
    md5.Final(digest);
    EXPECT_EQ(DigestToHex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, OwnerFreesTheComponent) {
    auto* owner = new TComponent(nullptr);
    auto* md5 = new TDG_md5(owner);
    md5->SetName("DG_md51");
    md5->Init();
    md5->UpdateString("abc");
    EXPECT_EQ(owner->FindComponent("dg_md51"), md5);
    delete owner; // frees the initialised component too (checked under the sanitizers)
}

TEST(Md5, DigestToHexCases) {
    const uint8_t bytes[] = {0x00, 0xAB, 0x9F};
    EXPECT_EQ(DigestToHex(bytes, 3), "00ab9f");
    EXPECT_EQ(DigestToHex(bytes, 3, true), "00AB9F");
}

} // namespace
} // namespace tess
