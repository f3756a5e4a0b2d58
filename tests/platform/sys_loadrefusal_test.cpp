// Which of the meter's refusals are for what a load costs: each refusal is
// made as a load makes it, and its words, as a failed load keeps them, are
// asked after the load has ended.
#include "platform/sys/loadrefusal.h"

#include "platform/sys/loadmeter.h"
#include "platform/sys/scopeguard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tess;

TEST(LoadRefusal, TheMetersRefusalsForCostAreToldFromThoseOfData) {
    const int64_t budget = RDGetLoadBaseBudget(), floor = RDGetDataFloorBytes(), limit = RDGetMaxImagePixels();
    TScopeGuard restore([=] {
        RDSetLoadBaseBudget(budget);
        RDSetDataFloorBytes(floor);
        RDSetMaxImagePixels(limit);
    });
    const struct {
        const char* What;
        std::function<void()> Refuse;
        bool Cost;
    } rows[] = {
        {"priced work", [] { RDLoadWorkAllowed(TRDLoadWork::ReadCall, int64_t(1) << 40); }, true},
        {"processor time",
         [] {
             RDSetLoadBaseBudget(1);
             while (RDLoadMeasureNowAllowed()) {
             }
         },
         true},
        {"memory", [] { RDLoadBufferAllowed(int64_t(1) << 50); }, true},
        {"a later paint", [] { RDLoadPayLater(TRDLoadWork::DrawCall, int64_t(1) << 40); }, true},
        {"an allocation past the pixel limit",
         [] {
             RDSetDataFloorBytes(0);
             RDSetMaxImagePixels(1000);
             RDLoadMemoryAllowed(int64_t(1) << 20);
         },
         true},
        {"pictures declared past the pixel limit",
         [] {
             RDSetMaxImagePixels(1000);
             RDLoadDeclare(2000);
         },
         true},
        {"an allocation the file cannot fill",
         [] {
             RDSetDataFloorBytes(0);
             RDLoadInput(10);
             RDLoadMemoryAllowed(int64_t(1) << 30);
         },
         false},
        {"a reader's own words", [] { RDLoadRefuse("PNM image larger than its data"); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        std::string words;
        {
            TRDLoadScope load;
            row.Refuse();
            ASSERT_TRUE(RDLoadRefused());
            words = RDLoadRefusal();
        }
        RDSetLoadBaseBudget(budget);
        RDSetDataFloorBytes(floor);
        RDSetMaxImagePixels(limit);
        EXPECT_EQ(RDLoadRefusedForCost(words.c_str()), row.Cost) << words;
    }
    EXPECT_FALSE(RDLoadRefusedForCost(nullptr));
    EXPECT_FALSE(RDLoadRefusedForCost(""));
}
