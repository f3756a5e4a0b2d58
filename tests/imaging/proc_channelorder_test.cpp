#include "imaging/core/bitmap.h"
#include "imaging/proc/channelorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

// Two rows of two pixels with distinct bytes (blue, green, red) = (10k+1, 10k+2, 10k+3).
std::unique_ptr<TRDBitmap> Distinct() {
    auto b = std::make_unique<TRDBitmap>(2, 2, rd24RGB);
    for (int i = 0; i < 4; ++i)
        b->SetPixel24(i % 2, i / 2, TRGB{uint8_t(10 * i + 1), uint8_t(10 * i + 2), uint8_t(10 * i + 3)});
    return b;
}

TEST(ChannelOrderTest, LettersNameTheSourceOfEachByte) {
    struct Case {
        const char* Order;
        int B, G, R; // which old byte (0 blue, 1 green, 2 red) each byte takes
    };
    const Case cases[] = {
        {"BGR", 0, 1, 2}, {"RGB", 2, 1, 0}, {"rgb", 2, 1, 0}, {"gRb", 1, 2, 0}, {"GBR", 1, 0, 2}, {"BBB", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Order);
        auto bp = Distinct();
        TRDBitmap& b = *bp;
        RDReorderChannels(b, c.Order);
        for (int i = 0; i < 4; ++i) {
            TRGB p = b.GetPixel24(i % 2, i / 2);
            EXPECT_EQ(p.B, 10 * i + 1 + c.B);
            EXPECT_EQ(p.G, 10 * i + 1 + c.G);
            EXPECT_EQ(p.R, 10 * i + 1 + c.R);
        }
    }
}

TEST(ChannelOrderTest, UnhandledOrdersAndFormatsChangeNothing) {
    for (const char* order : {"", "RG", "RGBA", "RGX", "XYZ", "R G"}) {
        SCOPED_TRACE(std::string("\"") + order + "\"");
        auto bp = Distinct(), beforep = Distinct();
        TRDBitmap &b = *bp, &before = *beforep;
        RDReorderChannels(b, order);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.GetPixel24(i % 2, i / 2), before.GetPixel24(i % 2, i / 2));
    }
    TRDBitmap grey(3, 1, rd8g);
    grey.Fill(7);
    RDReorderChannels(grey, "RGB");
    EXPECT_EQ(grey.GetPixel8(2, 0), 7);
    TRDBitmap empty;
    RDReorderChannels(empty, "RGB");
}

TEST(ChannelOrderTest, ProgressCountsTheRowsBeforeTheOneDone) {
    TRDBitmap b(1, 4, rd24RGB);
    std::vector<int> reports;
    TObject sender;
    RDReorderChannels(b, "RGB", &sender, [&](TObject* S, int Per) {
        EXPECT_EQ(S, &sender);
        reports.push_back(Per);
    });
    EXPECT_EQ(reports, (std::vector<int>{0, 25, 50, 75}));
}

} // namespace
} // namespace tess
