// A load gives back what it took: after a file the meter refused late, with
// hundreds of megabytes taken, and after a large picture followed by a small
// one, the process's resident memory is back near where it was before.
#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/processfigures.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <string>

namespace tess {
namespace {

struct Resident {
    bool Reported, Refused, Loaded;
    int64_t Before, AfterRefused, RefusedPeak, AfterSmall, LargePeak;
};

TEST(MemoryBack, ARefusedFileAndALargePictureLeaveNoMemoryBehind) {
    if (test::kSanitized) GTEST_SKIP() << "the sanitizers keep freed memory in quarantine";
    RDInitialize();
    test::TempDir dir;
    // A clip path the meter refuses once its regions hold most of the load's memory.
    const std::string refused = dir / "zigzag.emf";
    test::WriteFile(refused, test::GrowingMetafiles(1).at(1).bytes);
    const std::string large = dir / "large.png", small = dir / "small.png";
    for (const auto& [path, side] : {std::pair{large, 5000}, std::pair{small, 64}}) {
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Allocate(side, side, rd24RGB);
        io.GetRDBitmap()->Fill(double(0x336699));
        io.SaveToFile(test::Wide(path));
    }
    const Resident r = test::RunInChild<Resident>([&] {
        Resident o{};
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(small)); // the library's own state, made once
        malloc_trim(0);
        o.Before = test::StatusBytes("VmRSS");
        test::ResetPeak();
        io.LoadFromFile(test::Wide(refused));
        o.Refused = io.Aborting;
        o.RefusedPeak = test::StatusBytes("VmHWM") - o.Before;
        o.AfterRefused = test::StatusBytes("VmRSS") - o.Before;
        test::ResetPeak();
        io.LoadFromFile(test::Wide(large));
        o.Loaded = !io.Aborting && io.GetRDBitmap()->GetWidth() == 5000;
        o.LargePeak = test::StatusBytes("VmHWM") - o.Before;
        io.LoadFromFile(test::Wide(small));
        o.Loaded &= !io.Aborting && io.GetRDBitmap()->GetWidth() == 64;
        o.AfterSmall = test::StatusBytes("VmRSS") - o.Before;
        o.Reported = true;
        return o;
    });
    RDFinalize();
    ASSERT_TRUE(r.Reported);
    EXPECT_TRUE(r.Refused);
    EXPECT_TRUE(r.Loaded);
    // Each took far more than what may stay behind.
    const std::string figures = "MB above the start: refused file's peak " + std::to_string(r.RefusedPeak >> 20) +
                                ", after it " + std::to_string(r.AfterRefused >> 20) + "; large picture's peak " +
                                std::to_string(r.LargePeak >> 20) + ", after the small one " +
                                std::to_string(r.AfterSmall >> 20);
    EXPECT_GT(r.RefusedPeak, int64_t(150) << 20) << figures;
    EXPECT_GT(r.LargePeak, int64_t(60) << 20) << figures;
    EXPECT_LT(r.AfterRefused, int64_t(50) << 20) << figures;
    EXPECT_LT(r.AfterSmall, int64_t(50) << 20) << figures;
    std::printf("[ memory   ] %s\n", figures.c_str());
}

} // namespace
} // namespace tess
