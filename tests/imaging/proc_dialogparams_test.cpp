#include "imaging/proc/dialogparams.h"
#include "imaging/proc/rododuzproc.h"
#include "platform/sys/stream.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(DialogParamsTest, ResetRestoresDefaultsAndIndexWritersEmptyTheStream) {
    TIPDialogParams p;
    EXPECT_EQ(p.GetIndex1(), -1);
    EXPECT_EQ(p.GetIndex4(), -1);
    EXPECT_EQ(p.Kernel.Weights[4], 1);
    EXPECT_EQ(p.Kernel.Divisor, 0);
    EXPECT_EQ(p.Colors[1], (TRGB{255, 255, 255}));
    EXPECT_EQ(p.SecondBox[3], 150);
    EXPECT_DOUBLE_EQ(p.Amount, 1.7);
    EXPECT_EQ(p.Levels[1], 4);

    const char bytes[] = "state";
    for (auto set : {&TIPDialogParams::SetIndex1, &TIPDialogParams::SetIndex2, &TIPDialogParams::SetIndex3,
                     &TIPDialogParams::SetIndex4}) {
        p.GetStream()->Write(bytes, 5);
        (p.*set)(3);
        EXPECT_EQ(p.GetStream()->GetSize(), 0);
    }
    EXPECT_EQ(p.GetIndex2(), 3);

    p.Values[10] = 9;
    p.Amount = 0;
    p.GetStream()->Write(bytes, 5);
    p.Reset();
    EXPECT_EQ(p.GetIndex2(), -1);
    EXPECT_EQ(p.Values[10], 0);
    EXPECT_DOUBLE_EQ(p.Amount, 1.7);
    EXPECT_EQ(p.GetStream()->GetSize(), 0);
}

TEST(DialogParamsTest, EveryProcessingComponentOwnsARecord) {
    TRododUzProc proc(nullptr);
    ASSERT_NE(proc.GetDialogParams(), nullptr);
    EXPECT_EQ(proc.GetDialogParams()->GetIndex3(), -1);
}

} // namespace
} // namespace tess
