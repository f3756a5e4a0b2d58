#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/processfigures.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

// Work past the budget refuses the load, and the refusal holds for the rest of it.
TEST(LoadMeter, WorkPastTheBudgetRefusesTheRestOfTheLoad) {
    RDLoadWork(TRDLoadWork::Record, INT64_MAX); // outside a load nothing counts
    EXPECT_FALSE(RDLoadRefused());
    {
        TRDLoadScope load;
        RDLoadInput(1000);
        const int64_t budget = RDLoadWorkBudget();
        EXPECT_EQ(budget, RDLoadBaseBudget + 1000 * RDLoadBudgetPerByte);
        // Prices refuse only what is certain to pass the allowance: a margin over it.
        EXPECT_NO_THROW(RDLoadWork(TRDLoadWork::ReadByte, budget * test::kPricedMargin)); // priced at 1
        EXPECT_FALSE(RDLoadWorkAllowed(TRDLoadWork::ReadByte, 1));
        EXPECT_TRUE(RDLoadRefused());
        EXPECT_NE(std::string(RDLoadRefusal()), "");
        // Every later point of the load refuses too, whatever it costs.
        EXPECT_THROW(RDLoadWork(TRDLoadWork::Record, 0), ERDLoadRefused);
        EXPECT_FALSE(RDLoadMemoryAllowed(1));
        TRDBitmap b;
        EXPECT_FALSE(b.Allocate(2, 2, rd24RGB));
    }
    EXPECT_FALSE(RDLoadRefused()); // the next load starts afresh
    TRDLoadScope next;
    EXPECT_EQ(RDLoadWorkDone(), 0);
}

// The budget grows with the pixels the load delivers; a count too large to
// price saturates rather than wrapping into room.
TEST(LoadMeter, TheBudgetGrowsWithThePicturesDelivered) {
    TRDLoadScope load;
    const int64_t before = RDLoadWorkBudget();
    TRDBitmap b;
    ASSERT_TRUE(b.Allocate(1000, 1000, rd8g));
    EXPECT_EQ(RDLoadWorkBudget(), before + 1'000'000 * RDLoadBudgetPerPixel);
    RDLoadDeliver(INT64_MAX);
    EXPECT_EQ(RDLoadWorkBudget(), INT64_MAX);
    EXPECT_TRUE(RDLoadWorkAllowed(TRDLoadWork::ChildProcess, INT64_MAX / 2));
}

// Memory past the floor must be within what the file could fill.
TEST(LoadMeter, MemoryPastTheFloorIsHeldToWhatTheFileCanFill) {
    const int64_t floor = RDGetDataFloorBytes();
    {
        TRDLoadScope load;
        RDLoadInput(100);
        EXPECT_TRUE(RDLoadMemoryAllowed(floor));
        EXPECT_TRUE(RDLoadMemoryAllowed(100 * RDLoadMostBytesPerByte + RDLoadMostBytesPerByte - 1));
        EXPECT_FALSE(RDLoadMemoryAllowed(floor + 101 * RDLoadMostBytesPerByte));
        EXPECT_TRUE(RDLoadRefused());
    }
    {
        // A drawn picture's size is asked for: only the floor and the limit hold it.
        TRDLoadScope load;
        RDLoadInput(100);
        TRDLoadDrawing drawn;
        EXPECT_TRUE(RDLoadMemoryAllowed(floor + 101 * RDLoadMostBytesPerByte));
        EXPECT_FALSE(RDLoadMemoryAllowed(4 * RDGetMaxImagePixels() + 4));
    }
}

// The buffered stream is where every read is counted: its source's size is the
// load's input, how far it was read is the data consumed, and a refused load
// reads nothing more.
TEST(LoadMeter, TheBufferedStreamCountsItsReadsAndWhatWasConsumed) {
    std::vector<uint8_t> bytes(100'000, 7);
    TRDMemStream memory(bytes.data(), int64_t(bytes.size()));
    TRDLoadScope load;
    {
        TRDBufferedReadStream in(&memory, false, 4096);
        uint8_t b[10];
        in.Seek(50'000, TSeekOrigin::soBeginning);
        ASSERT_EQ(in.Read(b, 10), 10);
        in.Seek(0, TSeekOrigin::soBeginning); // a move back does not lower it
        EXPECT_EQ(in.GetConsumed(), 50'010);
        EXPECT_GT(RDLoadWorkDone(), 0);
    }
    EXPECT_EQ(RDLoadConsumedBytes(), 50'010);
    EXPECT_EQ(RDLoadWorkBudget(), RDLoadBaseBudget + int64_t(bytes.size()) * RDLoadBudgetPerByte);
    RDLoadRefuse("planted");
    memory.SetPosition(0);
    EXPECT_THROW(TRDBufferedReadStream(&memory, false, 4096), ERDLoadRefused);
    EXPECT_STREQ(RDLoadRefusal(), "planted"); // the first reason stays
}

// A picture's reader over its container's buffered stream: the bytes the
// container holds already are copied (no read of the source), each kind of
// work is told apart, and the container's consumed data counts the picture's.
TEST(LoadMeter, AStreamOverABufferedOneCopiesWhatItHolds) {
    std::vector<uint8_t> bytes(300'000, 3);
    TRDMemStream memory(bytes.data(), int64_t(bytes.size()));
    TRDLoadScope load;
    TRDBufferedReadStream container(&memory, false, 64 * 1024);
    const int64_t calls = RDLoadWorkOf(TRDLoadWork::ReadCall);
    EXPECT_GT(calls, 0);
    EXPECT_GT(RDLoadWorkOf(TRDLoadWork::ReadBlock), 0);
    container.SetPosition(500);
    {
        TRDBufferedReadStream picture(&container, true, 16 * 1024);
        std::vector<uint8_t> b(4'000);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(picture.Read(b.data(), int64_t(b.size())), int64_t(b.size()));
        EXPECT_EQ(RDLoadWorkOf(TRDLoadWork::ReadCall), calls);
    }
    EXPECT_EQ(container.GetPosition(), 40'500);
    EXPECT_GE(container.GetConsumed(), 40'500);
    int64_t sum = 0;
    for (int k = 0; k < int(TRDLoadWork::Count); ++k) sum += RDLoadWorkOf(TRDLoadWork(k));
    EXPECT_EQ(sum, RDLoadWorkDone());
}

// A load set aside: a scope within the aside one is a load of its own, with
// its own meter and tally, and the load set aside comes back as it was,
// refusal and all.
TEST(LoadMeter, ALoadSetAsideComesBackAsItWas) {
    TRDLoadScope load;
    RDLoadInput(100);
    RDLoadHold(1000, 10);
    RDLoadRefuse("planted");
    {
        TRDLoadAside own;
        EXPECT_FALSE(RDLoadRefused());
        EXPECT_EQ(RDLoadHeldBytes(), 0);
        TRDLoadScope inner;
        EXPECT_EQ(RDLoadWorkBudget(), RDLoadBaseBudget);
        TRDBitmap b;
        EXPECT_TRUE(b.Allocate(10, 10, rd24RGB));
    }
    EXPECT_STREQ(RDLoadRefusal(), "planted");
    EXPECT_EQ(RDLoadHeldBytes(), 1000);
    EXPECT_EQ(RDLoadHeldPixels(), 10);
}

// A reader that swallows the refusal and reports success still fails, with the
// meter's reason; one that lets it out fails the same way.
TEST(LoadMeter, TheRunnerFailsARefusedLoadWhateverTheReaderDid) {
    for (const bool swallow : {true, false}) {
        SCOPED_TRACE(swallow);
        TRDLoadScope load;
        TRDBitmap bitmap;
        TIOParamsVals params(nullptr);
        bool aborting = false;
        std::string reason;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        progress.FailReasonOut = &reason;
        TRDReadRoutine reader = [&](TStream*, TRDBitmap* B, TIOParamsVals&, TRDProgressRecord&, bool) {
            B->Allocate(4, 4, rd24RGB);
            try {
                RDLoadWork(TRDLoadWork::Record, INT64_MAX);
            } catch (const ERDLoadRefused&) {
                if (!swallow) throw;
            }
        };
        RDIORunReader(reader, nullptr, &bitmap, params, progress);
        EXPECT_TRUE(aborting);
        EXPECT_EQ(reason, RDLoadRefusal());
        EXPECT_TRUE(bitmap.IsEmpty()); // the half-read picture is not handed out
    }
}

// Real work (a hash of a buffer) that no price covers.
uint64_t Churn(std::vector<uint64_t>& Buffer) {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t& v : Buffer) h = (h ^ (v += h)) * 1099511628211ull;
    return h;
}

// The machine's measure has the last word: work no price covers is refused by
// the thread's processor time past the allowance, with that reason, and the
// meter's priced work stays nothing.
TEST(LoadMeter, TheClockRefusesUnpricedWorkPastTheAllowance) {
    const int64_t base = RDGetLoadBaseBudget();
    RDSetLoadBaseBudget(20'000'000); // 20 ms of a small allowance
    std::vector<uint64_t> buffer(4096, 1);
    uint64_t sink = 0;
    {
        TRDLoadScope load;
        const int64_t allowance = RDLoadTimeAllowanceNs();
        // 1.9 floors for a busy machine, times an instrumented build's slowdown.
        EXPECT_EQ(allowance % 38'000'000, 0);
        while (RDLoadWorkAllowed(TRDLoadWork::Unpriced, 1)) sink += Churn(buffer);
        EXPECT_STREQ(RDLoadRefusal(), "the load's processor time passed what its file and its pictures allow");
        EXPECT_EQ(RDLoadWorkDone(), 0);
        EXPECT_GT(RDLoadMeasuredNs(), allowance);
        // Read often: no more than a few milliseconds past the allowance.
        EXPECT_LT(RDLoadMeasuredNs(), allowance + allowance / 2);
        EXPECT_THROW(RDLoadCheckpoint(), ERDLoadRefused);
    }
    RDSetLoadBaseBudget(base);
    EXPECT_NE(sink, 0u);
}

// Memory the load takes with no ask of the meter (a C library's own
// allocations) is read from the process's resident growth and refused past
// the allowance: the memory floor plus what the file and its pixels allow.
struct TResidentRefusal {
    bool Refused, Measured, Bounded;
};

TResidentRefusal TakeResidentMemoryInALoad() {
    const int64_t floor = RDGetDataFloorBytes();
    RDSetDataFloorBytes(16 << 20);
    std::vector<std::unique_ptr<char[]>> taken;
    TResidentRefusal r{};
    {
        TRDLoadScope load;
        const int64_t allowance = RDLoadMemoryAllowance();
        constexpr int64_t chunk = 1 << 20;
        int64_t total = 0;
        while (RDLoadCheckpointAllowed() && total <= 2 * allowance) {
            taken.emplace_back(new char[chunk]);
            std::memset(taken.back().get(), 1, chunk); // resident once touched
            total += chunk;
        }
        r.Refused = std::string(RDLoadRefusal()) == "the load's memory passed what its file and its pictures allow";
        r.Measured = RDLoadMeasuredBytes() > allowance;
        r.Bounded = total < allowance + allowance / 2;
    }
    RDSetDataFloorBytes(floor);
    return r;
}

// The same in a process forked after its parent measured a load: the child
// reads its own memory, not its parent's.
TEST(LoadMeter, TheResidentGrowthRefusesMemoryPastTheAllowance) {
    for (const bool child : {false, true}) {
        SCOPED_TRACE(child ? "in a forked child" : "in this process");
        const TResidentRefusal r =
            child ? test::RunInChild<TResidentRefusal>(TakeResidentMemoryInALoad) : TakeResidentMemoryInALoad();
        EXPECT_TRUE(r.Refused);
        EXPECT_TRUE(r.Measured);
        EXPECT_TRUE(r.Bounded);
    }
}

// A paint that a load makes possible is judged at the load, since no clock
// of the load measures it: past the allowance the load is refused.
TEST(LoadMeter, APaintPaidForAtTheLoadIsHeldToItsAllowance) {
    TRDLoadScope load;
    const int64_t budget = RDLoadWorkBudget();
    EXPECT_TRUE(RDLoadPayLater(TRDLoadWork::DrawPixel, budget / 2));
    EXPECT_EQ(RDLoadWorkLater(), budget / 2);
    EXPECT_FALSE(RDLoadRefused());
    EXPECT_FALSE(RDLoadPayLater(TRDLoadWork::DrawPixel, budget / 2 + 1));
    EXPECT_TRUE(RDLoadRefused());
}

// A decoder run in a child process: its processor time counts as the load's own.
TEST(LoadMeter, AChildsProcessorTimeCountsAsTheLoads) {
    TRDLoadScope load;
    const double allowance = double(RDLoadTimeAllowanceNs()) * 1e-9;
    EXPECT_TRUE(RDLoadChildSeconds(allowance / 2));
    EXPECT_GE(RDLoadMeasuredNs(), int64_t(allowance / 2 * 1e9));
    EXPECT_FALSE(RDLoadChildSeconds(allowance / 2 + 0.01));
    EXPECT_STREQ(RDLoadRefusal(), "the load's processor time passed what its file and its pictures allow");
}

// The work a file's data asks for widens the budget and the clock with it,
// summed over the load; a scaled clock (a slower machine) reads the same
// processor time as more.
TEST(LoadMeter, ExpectedWorkWidensTheAllowanceAndAScaledClockReadsMore) {
    {
        TRDLoadScope load;
        const int64_t budget = RDLoadWorkBudget(), allowance = RDLoadTimeAllowanceNs();
        RDLoadExpect(300'000'000);
        RDLoadExpect(200'000'000);
        RDLoadExpect(-5); // nothing taken back
        EXPECT_EQ(RDLoadExpectedNs(), 500'000'000);
        EXPECT_EQ(RDLoadWorkBudget(), budget + 500'000'000);
        EXPECT_GT(RDLoadTimeAllowanceNs(), allowance);
    }
    EXPECT_EQ(RDLoadExpectedNs(), 0); // the next load starts afresh
    RDSetLoadClockScale(3.0);
    {
        TRDLoadScope load;
        const double allowance = double(RDLoadTimeAllowanceNs()) * 1e-9;
        EXPECT_TRUE(RDLoadChildSeconds(allowance / 4)); // read as three quarters
        EXPECT_GE(RDLoadMeasuredNs(), int64_t(allowance * 0.75 * 1e9));
        EXPECT_FALSE(RDLoadChildSeconds(allowance / 8)); // read as the allowance and more
    }
    RDSetLoadClockScale(0); // no scale at all is refused: the clock reads as it is
    EXPECT_EQ(RDGetLoadClockScale(), 1.0);
}

// The library's own state read back is trusted: within the scope no meter
// opens and no data rule refuses, and the load set aside comes back after.
TEST(LoadMeter, TheLibrarysOwnStateIsReadWhole) {
    TRDLoadScope load;
    RDLoadInput(100);
    {
        TRDLoadTrusted own;
        TRDLoadScope inner;
        EXPECT_TRUE(RDLoadWorkAllowed(TRDLoadWork::Record, INT64_MAX));
        EXPECT_TRUE(RDImageDataAllowed(1'000'000'000, 1, 1, int64_t(4) << 30));
        EXPECT_FALSE(RDLoadRefused());
    }
    EXPECT_FALSE(RDImageDataAllowed(1'000'000'000, 1, 1, int64_t(4) << 30));
    EXPECT_EQ(RDLoadWorkBudget(), RDLoadBaseBudget + 100 * RDLoadBudgetPerByte);
}

// After a load, a repaint's scratch of a few megabytes is taken again from
// the heap, not mapped and cleared afresh each time: the thresholds a load
// sets stay, and fixed at glibc's first ones every block would fault anew.
TEST(LoadMeter, ScratchAfterALoadIsNotFaultedInAfreshEachTime) {
    { TRDLoadScope load; }
    constexpr size_t kBytes = 3 << 20;
    constexpr int kRepaints = 30;
    static char* volatile held = nullptr;
    const auto faults = [] {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        return r.ru_minflt;
    };
    const long before = faults();
    for (int i = 0; i < kRepaints; ++i) {
        held = static_cast<char*>(std::malloc(kBytes));
        ASSERT_NE(held, nullptr);
        std::memset(held, i, kBytes);
        std::free(held);
    }
    const long pages = long(kBytes / 4096);
    EXPECT_LT(faults() - before, 3 * pages) << "each repaint's scratch faulted in afresh";
}

} // namespace
} // namespace tess
