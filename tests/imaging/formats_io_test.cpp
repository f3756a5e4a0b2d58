#include "imaging/core/bitmap.h"
#include "imaging/core/startup.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/rododuzio.h"
#include "platform/sys/stream.h"
#include "tests/imaging/formats_testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tess {
namespace {

class FormatsThroughComponent : public ::testing::Test {
protected:
    void SetUp() override { RDInitialize(); }
    void TearDown() override { RDFinalize(); }
    std::wstring Path(const std::string& Name) { return std::filesystem::path(dir / Name).wstring(); }

    // Mean difference of the samples of two rd24RGB images of one size.
    static double Difference(TRDBitmap& A, TRDBitmap& B) {
        double sum = 0;
        for (int y = 0; y < A.GetHeight(); ++y)
            for (int x = 0; x < A.GetWidth() * 3; ++x)
                sum += std::abs(int(A.GetScanline(y)[x]) - int(B.GetScanline(y)[x]));
        return sum / (double(A.GetHeight()) * A.GetWidth() * 3);
    }

    test::TempDir dir;
};

struct RoundTripCase {
    const char* Name;
    int32_t FileType;
    double Tolerance;
};
constexpr RoundTripCase kCases[] = {{"a.png", 8, 0}, {"a.jpg", 3, 8}, {"b.JPEG", 3, 8}};

TEST_F(FormatsThroughComponent, RoundTripByFileNameAndStream) {
    auto pattern = test::PatternBitmap(61, 37);
    for (const RoundTripCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        {
            TRododUzIO out(nullptr);
            out.GetRDBitmap()->Assign(pattern.get());
            out.SaveToFile(Path(c.Name));
            EXPECT_FALSE(out.Aborting);
            EXPECT_EQ(out.Params->FILETYPE, c.FileType);
        }
        TRododUzIO in(nullptr);
        in.LoadFromFile(Path(c.Name));
        ASSERT_FALSE(in.Aborting);
        EXPECT_EQ(in.Params->FILETYPE, c.FileType);
        TRDBitmap* got = in.GetRDBitmap();
        ASSERT_EQ(got->GetWidth(), 61);
        ASSERT_EQ(got->GetHeight(), 37);
        ASSERT_EQ(got->GetPixelFormat(), rd24RGB);
        EXPECT_LE(Difference(*got, *pattern), c.Tolerance);

        // The same bytes from a stream, found by their content.
        TFileStream stream(std::filesystem::path(dir / c.Name).string(), fmOpenRead);
        TRododUzIO fromStream(nullptr);
        fromStream.LoadFromStream(&stream);
        ASSERT_FALSE(fromStream.Aborting);
        EXPECT_EQ(fromStream.Params->FILETYPE, c.FileType);
        EXPECT_EQ(Difference(*fromStream.GetRDBitmap(), *got), 0);
    }
}

TEST_F(FormatsThroughComponent, RenamedFilesAreFoundByContent) {
    auto pattern = test::PatternBitmap(20, 10);
    TRododUzIO out(nullptr);
    out.GetRDBitmap()->Assign(pattern.get());
    out.SaveToFile(Path("p.png"));
    out.SaveToFile(Path("j.jpg"));
    std::filesystem::rename(dir / "p.png", dir / "p.jpg");
    std::filesystem::rename(dir / "j.jpg", dir / "j.dat");

    EXPECT_EQ(RDDetectFileFormat(Path("p.jpg"), false), 8);
    EXPECT_EQ(RDDetectFileFormat(Path("j.dat"), false), 3);
    for (const char* name : {"p.jpg", "j.dat"}) {
        SCOPED_TRACE(name);
        TRododUzIO in(nullptr);
        in.LoadFromFileAuto(Path(name));
        ASSERT_FALSE(in.Aborting);
        EXPECT_EQ(in.GetRDBitmap()->GetWidth(), 20);
        EXPECT_EQ(in.GetRDBitmap()->GetHeight(), 10);
    }
    // Garbage behind a JPEG name is not a success.
    test::WriteFile(dir / "bad.jpg", std::string(300, 'x'));
    TRododUzIO bad(nullptr);
    bad.LoadFromFile(Path("bad.jpg"));
    EXPECT_TRUE(bad.Aborting);
}

TEST_F(FormatsThroughComponent, ParametersOnlyReadGivesTheSize) {
    auto pattern = test::PatternBitmap(33, 21);
    TRododUzIO out(nullptr);
    out.GetRDBitmap()->Assign(pattern.get());
    out.SaveToFile(Path("s.png"));
    out.SaveToFile(Path("s.jpg"));
    for (const char* name : {"s.png", "s.jpg"}) {
        SCOPED_TRACE(name);
        TRododUzIO in(nullptr);
        in.ReadParamsFromFile(Path(name));
        EXPECT_EQ(in.Params->WIDTH, 33);
        EXPECT_EQ(in.Params->HEIGHT, 21);
        EXPECT_EQ(in.Params->FILETYPE, std::string(name) == "s.png" ? 8 : 3);
    }
}

} // namespace
} // namespace tess
