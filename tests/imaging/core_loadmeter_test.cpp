#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuziosteps.h"

#include <gtest/gtest.h>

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
        EXPECT_NO_THROW(RDLoadWork(TRDLoadWork::ReadByte, budget)); // a unit priced at 1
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

} // namespace
} // namespace tess
