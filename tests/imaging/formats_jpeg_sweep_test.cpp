// Valid JPEGs written by the outside tools across their options (colour
// models, progressions, arithmetic coding, restart intervals, sampling,
// qualities) load in a fresh process within what djpeg spends on them, half
// as much again and a second, and within 300 MB and 6 bytes a pixel; again
// with the meter reading processor time 2.2 times as long (a slower machine).

#include "imaging/library/startup.h"
#include "tests/support/childload.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tess {
namespace {

// A gradient under noise, as a photograph's rows: no coding packs it to nothing.
std::string NoisyGradientPpm(int Width, int Height) {
    std::string out = "P6\n" + std::to_string(Width) + " " + std::to_string(Height) + "\n255\n";
    const size_t header = out.size();
    out.resize(header + size_t(Width) * Height * 3);
    uint32_t state = 2463534242u;
    char* p = out.data() + header;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int noise = int(state & 31) - 16;
            const int base[3] = {40 + 180 * x / Width, 30 + 200 * y / Height, 200 - 150 * (x + y) / (Width + Height)};
            for (int c = 0; c < 3; ++c) *p++ = char(std::clamp(base[c] + noise, 0, 255));
        }
    return out;
}

// The segments of a datastream after its start: each marker's code and bytes,
// a scan's with its coded data.
std::vector<std::pair<uint8_t, std::string>> Segments(const std::string& J) {
    std::vector<std::pair<uint8_t, std::string>> out;
    size_t i = 2;
    while (i + 4 <= J.size() && uint8_t(J[i]) == 0xFF) {
        const uint8_t code = uint8_t(J[i + 1]);
        if (code == 0xD9) break;
        size_t end = i + 2 + (uint8_t(J[i + 2]) << 8 | uint8_t(J[i + 3]));
        if (code == 0xDA)
            while (end + 1 < J.size() &&
                   !(uint8_t(J[end]) == 0xFF && J[end + 1] != 0 && (uint8_t(J[end + 1]) & 0xF8) != 0xD0))
                ++end;
        out.emplace_back(code, J.substr(i, end - i));
        i = end;
    }
    return out;
}

// A legal progression of 539 scans of three components (DC in two scans, then
// every AC coefficient of each component alone, first at two bits less, then
// refined twice), past cjpeg's 100 scans a script: cjpeg makes it in runs of
// coefficients, each run a file with the DC scans; the first file's header
// and DC scans are joined with every file's AC scans, each after its tables.
std::string ManyScanProgression(const test::TempDir& Dir, const std::string& Ppm) {
    const std::string dc = "0,1,2: 0 0 0 1;\n0,1,2: 0 0 1 0;\n";
    std::string joined("\xFF\xD8", 2);
    bool first = true;
    for (int c = 0; c < 3; ++c)
        for (const auto& [lo, hi] : {std::pair{1, 32}, std::pair{33, 63}}) {
            std::string script = dc;
            const auto line = [&](int Ss, int Se, int Ah, int Al) {
                script += std::to_string(c) + ": " + std::to_string(Ss) + " " + std::to_string(Se) + " " +
                          std::to_string(Ah) + " " + std::to_string(Al) + ";\n";
            };
            for (int k = lo; k <= hi; ++k) line(k, k, 0, 2);
            for (int k = lo; k <= hi; ++k) line(k, k, 2, 1);
            for (int k = lo; k <= std::min(hi, 52); ++k) line(k, k, 1, 0);
            if (hi == 63) line(53, 63, 1, 0);
            test::WriteFile(Dir / "scans.txt", script);
            const std::string part = Dir / "part.jpg";
            if (test::RunCommand("/usr/bin/cjpeg -quality 90 -scans " + test::ShellQuote(Dir / "scans.txt") +
                                 " -outfile " + test::ShellQuote(part) + " " + test::ShellQuote(Ppm))
                    .ExitCode != 0)
                return {};
            std::string tables;
            bool header = true;
            for (const auto& [code, bytes] : Segments(test::ReadFile(part))) {
                const bool table = code == 0xC4 || code == 0xCC || code == 0xDD;
                if (header && (table || code == 0xDA)) header = false;
                if (header) {
                    if (first) joined += bytes;
                    continue;
                }
                if (table) {
                    tables += bytes;
                    continue;
                }
                if (code != 0xDA) continue;
                const bool dcScan = uint8_t(bytes[5 + 2 * uint8_t(bytes[4])]) == 0; // Ss
                if (first || !dcScan) joined += tables + bytes;
                tables.clear();
            }
            first = false;
        }
    return joined + "\xFF\xD9";
}

struct TSweepCase {
    const char* Name;
    const char* Make; // writes {out} from {in}
    bool Large;       // 24 megapixels, else 3
};

// ImageMagick writes its CMYK as YCCK (the Adobe marker's transform 2): the
// decoder turns it to inks, and the inks go through the CMYK profile to RGB.
const TSweepCase kCases[] = {
    {"cmyk_q90_plane", "/usr/bin/convert {in} -colorspace CMYK -quality 90 -interlace Plane {out}", true},
    {"cmyk_q50_large", "/usr/bin/convert {in} -colorspace CMYK -quality 50 {out}", true},
    {"ycc_q90_progressive_arithmetic", "/usr/bin/cjpeg -quality 90 -arithmetic -progressive -outfile {out} {in}", true},
    {"ycc444_q100_progressive", "/usr/bin/cjpeg -quality 100 -sample 1x1 -progressive -outfile {out} {in}", true},
    {"ycc_q90_restart_rows", "/usr/bin/cjpeg -quality 90 -restart 1 -outfile {out} {in}", true},
    {"grey_q50", "/usr/bin/cjpeg -quality 50 -grayscale -outfile {out} {in}", false},
    {"grey_q100_plane", "/usr/bin/convert {in} -colorspace Gray -quality 100 -interlace Plane {out}", false},
    {"rgb_q90", "/usr/bin/cjpeg -quality 90 -rgb -outfile {out} {in}", false},
    {"rgb_q100_progressive", "/usr/bin/cjpeg -quality 100 -rgb -progressive -outfile {out} {in}", false},
    {"ycc422_q50", "/usr/bin/cjpeg -quality 50 -sample 2x1 -outfile {out} {in}", false},
    {"ycc_q100_arithmetic", "/usr/bin/cjpeg -quality 100 -arithmetic -outfile {out} {in}", false},
    {"ycc_q90_progressive_restart_blocks", "/usr/bin/cjpeg -quality 90 -progressive -restart 7B -outfile {out} {in}",
     false},
    {"ycc420_q90_plane", "/usr/bin/convert {in} -sampling-factor 2x2 -quality 90 -interlace Plane {out}", false},
    {"cmyk_q50", "/usr/bin/convert {in} -colorspace CMYK -quality 50 {out}", false},
    {"cmyk_q100_plane", "/usr/bin/convert {in} -colorspace CMYK -quality 100 -interlace Plane {out}", false},
};

void PrintTo(const TSweepCase& C, std::ostream* Out) { *Out << C.Name; }

// Every file is made once for the suite, and removed with it.
class JpegSweep : public ::testing::TestWithParam<TSweepCase> {
protected:
    static void SetUpTestSuite() {
        if (!std::filesystem::exists("/usr/bin/cjpeg") || !std::filesystem::exists("/usr/bin/djpeg") ||
            !std::filesystem::exists("/usr/bin/convert"))
            return;
        FDir = std::make_unique<test::TempDir>();
        // The sanitizers run the decoder many times slower: the small pictures stand for the large.
        const bool large = test::kOptimised;
        if (large) test::WriteFile(*FDir / "large.ppm", NoisyGradientPpm(6000, 4000));
        test::WriteFile(*FDir / "small.ppm", NoisyGradientPpm(2000, 1500));
        for (const TSweepCase& c : kCases) {
            if (c.Large && !large) continue;
            std::string make = c.Make;
            make.replace(make.find("{in}"), 4, test::ShellQuote(*FDir / (c.Large ? "large.ppm" : "small.ppm")));
            make.replace(make.find("{out}"), 5, test::ShellQuote(*FDir / (std::string(c.Name) + ".jpg")));
            test::RunCommand(make + " >/dev/null 2>&1");
        }
        if (!large) return;
        test::WriteFile(*FDir / "grad.ppm", NoisyGradientPpm(4000, 4000));
        test::WriteFile(*FDir / "scans539.jpg", ManyScanProgression(*FDir, *FDir / "grad.ppm"));
        std::filesystem::remove(*FDir / "large.ppm");
    }
    static void TearDownTestSuite() { FDir.reset(); }
    void SetUp() override {
        if (!FDir) GTEST_SKIP() << "/usr/bin/cjpeg, /usr/bin/djpeg or /usr/bin/convert missing";
        RDInitialize();
    }
    void TearDown() override { RDFinalize(); }

    // Path loads whole as Width x Height, within djpeg's time half as much
    // again and a second, and within 300 MB and 6 bytes a pixel; with the
    // clock as it is and 2.2 times as long. The best of three: a shared
    // machine slows a run now and then.
    static void ExpectWithinDjpeg(const std::string& Path, int Width, int Height) {
        const std::string warmUp = *FDir / "grey_q50.jpg";
        for (const double scale : {1.0, 2.2}) {
            SCOPED_TRACE(scale);
            std::string fault;
            test::ChildLoad r;
            double tool = 0;
            for (int attempt = 0; attempt < 3; ++attempt) {
                tool = test::ToolSeconds("/usr/bin/djpeg -outfile /dev/null " + test::ShellQuote(Path), 2);
                ASSERT_GT(tool, 0) << "djpeg does not decode " << Path;
                r = test::LoadInChild(Path, false, warmUp, scale);
                fault = test::PastReference(r, tool);
                if (fault.empty() && (r.Width != Width || r.Height != Height)) fault = "not loaded whole";
                if (fault.empty() && test::kOptimised &&
                    r.PeakBytes > (int64_t(300) << 20) + 6 * int64_t(Width) * Height)
                    fault = "past 300 MB and 6 bytes a pixel";
                if (fault.empty()) break;
            }
            EXPECT_EQ(fault, "") << test::Figures(r) << "; djpeg " << tool << " s";
        }
    }

    static std::unique_ptr<test::TempDir> FDir;
};

std::unique_ptr<test::TempDir> JpegSweep::FDir;

TEST_P(JpegSweep, LoadsWithinDjpegsTime) {
    const TSweepCase& c = GetParam();
    if (c.Large && !test::kOptimised) GTEST_SKIP() << "24 megapixels only in an optimised build";
    const std::string path = *FDir / (std::string(c.Name) + ".jpg");
    ASSERT_TRUE(std::filesystem::exists(path)) << c.Make;
    ExpectWithinDjpeg(path, c.Large ? 6000 : 2000, c.Large ? 4000 : 1500);
}

INSTANTIATE_TEST_SUITE_P(Tools, JpegSweep, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TSweepCase>& Info) { return Info.param.Name; });

// A legal progression of 539 scans over 4000 x 4000: each scan passes over
// every block of its component, and the load is allowed that work.
TEST_F(JpegSweep, ALegalProgressionOf539ScansLoads) {
    if (!test::kOptimised) GTEST_SKIP() << "16 megapixels of 539 scans only in an optimised build";
    const std::string path = *FDir / "scans539.jpg";
    const test::CommandResult trace =
        test::RunCommand("/usr/bin/djpeg -verbose -verbose -outfile /dev/null " + test::ShellQuote(path) + " 2>&1");
    int scans = 0;
    for (size_t at = trace.Output.find("Start Of Scan"); at != std::string::npos;
         at = trace.Output.find("Start Of Scan", at + 1))
        ++scans;
    ASSERT_EQ(scans, 539);
    EXPECT_EQ(trace.Output.find("Inconsistent progression"), std::string::npos);
    ExpectWithinDjpeg(path, 4000, 4000);
}

} // namespace
} // namespace tess
