// JPEG 2000 files of 24 megapixels as opj_compress writes them (a rate,
// lossless, tiles, 16-bit samples) load in a fresh process within half as
// much again as opj_decompress takes and a second, at the meter's clock and
// at one 2.2 times as slow.

#include "imaging/library/startup.h"
#include "tests/support/childload.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tess {
namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr const char* kOpjCompress = "/usr/bin/opj_compress";
constexpr const char* kOpjDecompress = "/usr/bin/opj_decompress";

// A photograph's detail: gradients, edges and grain, at 8 or 16 bits a sample.
std::string PhotoPpm(bool Wide) {
    std::string out =
        "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n" + (Wide ? "65535" : "255") + "\n";
    out.reserve(out.size() + size_t(kWidth) * kHeight * (Wide ? 6 : 3));
    uint32_t grain = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int n = int(grain >> 27) - 16, edge = (x / 301 + y / 217) % 2 ? 3000 : 0;
            const int v[3] = {x * 30000 / kWidth + edge, (x + y) * 20000 / kWidth + 9000, y * 40000 / kHeight};
            for (int c = 0; c < 3; ++c) {
                const int s = std::clamp(v[c] + n * 64, 0, 65535);
                if (Wide) out += char(s >> 8), out += char(s & 0xFF);
                else out += char(s >> 8);
            }
        }
    return out;
}

class JPEG2000Sweep : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RDInitialize();
        Dir = new test::TempDir;
        test::WriteFile(*Dir / "in8.ppm", PhotoPpm(false));
        test::WriteFile(*Dir / "in16.ppm", PhotoPpm(true));
    }
    static void TearDownTestSuite() {
        delete Dir;
        Dir = nullptr;
        RDFinalize();
    }
    void SetUp() override {
        if (!test::HaveProgram(kOpjCompress) || !test::HaveProgram(kOpjDecompress))
            GTEST_SKIP() << "the OpenJPEG tools are missing";
    }
    static test::TempDir* Dir;
};
test::TempDir* JPEG2000Sweep::Dir = nullptr;

TEST_F(JPEG2000Sweep, OpjCompressFilesLoadWithinTheirReference) {
    struct Case {
        const char* Name;
        const char* Source;
        const char* Options;
    };
    const Case cases[] = {
        {"rate 20", "in8.ppm", "-r 20"},
        {"lossless", "in8.ppm", ""},
        {"tiles of 1024, rates 40, 10 and 1", "in8.ppm", "-t 1024,1024 -r 40,10,1"},
        {"16-bit lossless", "in16.ppm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = *Dir / "a.jp2", out = *Dir / "out.ppm";
        ASSERT_EQ(test::RunCommand(std::string(kOpjCompress) + " -i " + test::ShellQuote(*Dir / c.Source) + " -o " +
                                   test::ShellQuote(path) + " " + c.Options + " >/dev/null 2>&1")
                      .ExitCode,
                  0);
        const double opj = test::ToolSeconds(
            std::string(kOpjDecompress) + " -i " + test::ShellQuote(path) + " -o " + test::ShellQuote(out), 2);
        for (const double scale : {1.0, 2.2}) {
            SCOPED_TRACE(scale);
            const test::ChildLoad load = test::LoadInChild(path, false, {}, scale);
            std::printf("%s, scale %.1f: %s; opj_decompress %.2f s\n", c.Name, scale, test::Figures(load).c_str(), opj);
            EXPECT_EQ(load.Width, kWidth);
            EXPECT_EQ(test::PastReference(load, opj), "") << test::Figures(load);
        }
    }
}

} // namespace
} // namespace tess
