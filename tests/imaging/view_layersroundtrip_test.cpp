// Layers files the view writes, read back whole in a fresh process: with
// each compression the library offers, layers large and many, blank and
// photographic. JPEG 2000 layers are each paid by their own data and their
// own codec's work, not by a floor shared with the layers before them: the
// files of many blank or large layers load within 2 s, 10 ns a pixel and
// half as much again as opj_decompress takes for their layers, and 300 MB
// and 6 bytes a pixel, at the meter's clock and at one 2.2 times as slow.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "tests/support/childload.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

constexpr const char* kOpjDecompress = "/usr/bin/opj_decompress";
constexpr int32_t kJP2 = 13;

// What a layer holds: white, a smooth gradient, or a photograph's detail
// (gradients, edges and grain).
enum class Fill { Blank, Gradient, Photo };

void Paint(TRDBitmap* B, Fill F, int Seed) {
    const int w = B->GetWidth(), h = B->GetHeight();
    uint32_t grain = uint32_t(Seed) * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = B->GetScanline(y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row + 3 * x;
            if (F == Fill::Blank) {
                p[0] = p[1] = p[2] = 255;
                continue;
            }
            const int gx = x * 255 / w, gy = y * 255 / h;
            if (F == Fill::Gradient) {
                p[0] = uint8_t(gx), p[1] = uint8_t(gy), p[2] = uint8_t(Seed * 40);
                continue;
            }
            grain = grain * 1664525u + 1013904223u;
            const int n = int(grain >> 28) - 8, edge = ((x + Seed * 97) / 211 + y / 157) % 2 ? 40 : 0;
            p[0] = uint8_t(std::clamp(gx / 2 + edge + n, 0, 255));
            p[1] = uint8_t(std::clamp((gx + gy) / 3 + 60 + n, 0, 255));
            p[2] = uint8_t(std::clamp(gy / 2 + 100 - edge + n, 0, 255));
        }
    }
}

struct LayerSpec {
    int Width, Height;
    Fill Content;
};

// A view whose layers are Specs, in order.
std::unique_ptr<TRododUzView> ViewOf(const std::vector<LayerSpec>& Specs) {
    auto v = std::make_unique<TRododUzView>(nullptr);
    for (size_t i = 0; i < Specs.size(); ++i) {
        if (i > 0) v->LayersAdd();
        EXPECT_TRUE(v->GetRDBitmap()->Allocate(Specs[i].Width, Specs[i].Height, rd24RGB));
        Paint(v->GetRDBitmap(), Specs[i].Content, int(i));
    }
    return v;
}

std::vector<LayerSpec> Repeated(int Count, int Side, Fill Content) {
    return std::vector<LayerSpec>(size_t(Count), LayerSpec{Side, Side, Content});
}

int64_t PixelsOf(const std::vector<LayerSpec>& Specs) {
    int64_t n = 0;
    for (const LayerSpec& s : Specs) n += int64_t(s.Width) * s.Height;
    return n;
}

// The JP2 files inside a layers file, each to the next one's start.
std::vector<std::string> JP2Layers(const std::string& File) {
    static const std::string signature("\0\0\0\x0C"
                                       "jP  \r\n\x87\n",
                                       12);
    std::vector<size_t> starts;
    for (size_t at = File.find(signature); at != std::string::npos; at = File.find(signature, at + 1))
        starts.push_back(at);
    std::vector<std::string> layers;
    for (size_t i = 0; i < starts.size(); ++i)
        layers.push_back(File.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : File.size()) - starts[i]));
    return layers;
}

class LayersRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RDInitialize(); }
    static void TearDownTestSuite() { RDFinalize(); }
    // opj_decompress's processor time over every JP2 layer of Path (the best
    // of three runs of each distinct one); negative without the tool.
    double OpjSeconds(const std::string& Path) {
        if (!test::HaveProgram(kOpjDecompress)) return -1;
        std::map<std::string, double> each;
        double sum = 0;
        for (const std::string& layer : JP2Layers(test::ReadFile(Path))) {
            auto [at, fresh] = each.try_emplace(layer, 0.0);
            if (fresh) {
                const std::string in = FDir / "layer.jp2", out = FDir / "layer.ppm";
                test::WriteFile(in, layer);
                at->second = test::ToolSeconds(
                    std::string(kOpjDecompress) + " -i " + test::ShellQuote(in) + " -o " + test::ShellQuote(out), 3);
            }
            sum += at->second;
        }
        return sum;
    }
    test::TempDir FDir;
};

// The files of the issue: 20 blank layers of 2500 x 2500, 5 blank of
// 4000 x 4000, 5 gradients of 2500 x 2500, written with JPEG 2000 layers.
TEST_F(LayersRoundTrip, JPEG2000LayersFilesLoadWithinTheirReference) {
    struct Case {
        const char* Name;
        std::vector<LayerSpec> Layers;
    };
    const Case cases[] = {
        {"20 blank layers of 2500 x 2500", Repeated(20, 2500, Fill::Blank)},
        {"5 blank layers of 4000 x 4000", Repeated(5, 4000, Fill::Blank)},
        {"5 gradients of 2500 x 2500", Repeated(5, 2500, Fill::Gradient)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = FDir / "layers.lyr";
        {
            std::unique_ptr<TRododUzView> v = ViewOf(c.Layers);
            TFileStream out(path, fmCreate);
            v->LayersSaveToStream(&out, kJP2);
        }
        const double opj = OpjSeconds(path);
        const int64_t pixels = PixelsOf(c.Layers);
        for (const double scale : {1.0, 2.2}) {
            SCOPED_TRACE(scale);
            const test::ChildLoad load = test::LoadInChild(path, true, {}, scale);
            std::printf("%s, scale %.1f: %s; opj_decompress %.2f s\n", c.Name, scale, test::Figures(load).c_str(), opj);
            ASSERT_TRUE(load.Loaded) << test::Figures(load);
            EXPECT_EQ(load.Layers, int(c.Layers.size()));
            if (!test::kOptimised) continue;
            if (opj >= 0) {
                EXPECT_LE(load.Seconds, 2 + 10e-9 * double(pixels) + 1.5 * opj) << test::Figures(load);
            }
            EXPECT_LE(load.PeakBytes, (int64_t(300) << 20) + 6 * pixels) << test::Figures(load);
        }
    }
}

// The image bytes of each layer of a layers file of file-type layers, as the
// writer laid them out: each layer's record names where its image starts, and
// it runs to the next image's start.
std::vector<std::string> LayerImages(const std::string& File) {
    constexpr size_t kHeader = 25, kFixed = 38; // the record's fields before its name
    auto get32 = [&](size_t At) {
        int32_t v = 0;
        if (At + 4 <= File.size()) std::memcpy(&v, File.data() + At, 4);
        return v;
    };
    std::vector<int64_t> starts;
    size_t at = kHeader;
    for (int32_t i = 0, count = get32(21); i < count && at < File.size(); ++i) {
        at += kFixed;
        at += 4 + size_t(std::max(0, get32(at))); // the name
        at += 4 + size_t(std::max(0, get32(at))); // the user data
        at += 3;                                  // mask, selectable, shade outside
        int64_t offset = 0;
        if (at + 8 <= File.size()) std::memcpy(&offset, File.data() + at, 8);
        starts.push_back(offset);
        at += 8;
    }
    std::vector<std::string> images;
    for (size_t i = 0; i < starts.size(); ++i) {
        const int64_t end = i + 1 < starts.size() ? starts[i + 1] : int64_t(File.size());
        images.push_back(File.substr(size_t(starts[i]), size_t(std::max<int64_t>(0, end - starts[i]))));
    }
    return images;
}

// Every compression the layers file offers (stored and deflated records,
// and each file type the library both writes and reads) carries two large
// layers, one photographic and one blank, and ten small ones of both: the
// file loads whole, in this process at the meter's own clock and in a fresh
// one at a clock 2.2 times as slow; each layer reads back as its own image
// in the file reads alone, and near the picture saved.
TEST_F(LayersRoundTrip, EachCompressionReadsBackLargeAndManyLayers) {
    std::vector<LayerSpec> specs = {{3000, 2000, Fill::Photo}, {3000, 2000, Fill::Blank}};
    for (int i = 0; i < 10; ++i) specs.push_back({600, 400, i % 2 ? Fill::Blank : Fill::Photo});
    std::unique_ptr<TRododUzView> source = ViewOf(specs);
    std::vector<int32_t> compressions = {-2, -1};
    for (int32_t type = 0; type < 64; ++type) {
        const TRDIOEntry* entry = RDIOFindEntry(type);
        if (entry && entry->Write && entry->Read) compressions.push_back(type);
    }
    for (const int32_t compression : compressions) {
        SCOPED_TRACE(compression);
        const std::string path = FDir / "layers.lyr";
        {
            TFileStream out(path, fmCreate);
            source->LayersSaveToStream(&out, compression);
        }
        // Up to three tries: a busy machine may slow one load past the clock.
        test::ChildLoad slower;
        for (int run = 0; run < 3 && !(slower.Reported && slower.Loaded); ++run)
            slower = test::LoadInChild(path, true, {}, 2.2);
        std::printf("compression %d, scale 2.2: %s\n", compression, test::Figures(slower).c_str());
        EXPECT_TRUE(slower.Loaded) << test::Figures(slower);
        EXPECT_EQ(slower.Layers, int(specs.size()));
        TRododUzView view(nullptr);
        const double start = test::ProcessSeconds();
        ASSERT_TRUE(view.LayersLoadFromFile(path)) << view.GetLayersLoadFailReason();
        std::printf("compression %d, scale 1.0: loaded in %.3f s in this process\n", compression,
                    test::ProcessSeconds() - start);
        ASSERT_EQ(view.LayersCount(), int(specs.size()));
        const std::string file = test::ReadFile(path);
        const std::vector<std::string> images = compression >= 0 ? LayerImages(file) : std::vector<std::string>();
        int32_t written = compression; // the type the writer gave the images
        std::memcpy(&written, file.data() + 17, 4);
        for (int i : {0, 1, 2, 3, 11}) {
            SCOPED_TRACE(i);
            TRododUzIO alone(nullptr);
            TRDBitmap* mine = source->GetLayerBitmap(i);
            if (compression >= 0) {
                ASSERT_EQ(images.size(), specs.size());
                TRDMemStream image(images[size_t(i)].data(), int64_t(images[size_t(i)].size()));
                alone.LoadFromStreamFormat(&image, written);
                ASSERT_FALSE(alone.Aborting) << alone.GetLoadFailReason();
            }
            TRDBitmap* expected = compression >= 0 ? alone.GetRDBitmap() : mine;
            TRDBitmap* got = view.GetLayerBitmap(i);
            ASSERT_EQ(got->GetWidth(), expected->GetWidth());
            ASSERT_EQ(got->GetHeight(), expected->GetHeight());
            // A type of smaller pictures keeps its largest.
            const bool whole = got->GetWidth() == mine->GetWidth() && got->GetHeight() == mine->GetHeight();
            int differ = 0;
            double off = 0;
            int64_t samples = 0;
            for (int y = 0; y < got->GetHeight(); y += 7)
                for (int x = 0; x < got->GetWidth(); x += 5) {
                    const TRGB a = got->GetPixelRGB(x, y);
                    differ += !(a == expected->GetPixelRGB(x, y));
                    if (!whole) continue;
                    const TRGB b = mine->GetPixelRGB(x, y);
                    off += std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
                    samples += 3;
                }
            EXPECT_EQ(differ, 0);
            // A lossy or paletted type strays from the picture, not to another picture.
            if (whole) {
                EXPECT_LE(off / double(samples), 24.0);
            }
        }
    }
}

} // namespace
} // namespace tess
