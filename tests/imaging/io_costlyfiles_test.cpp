// Files whose loads once cost far more than their size, and files the library
// writes itself, at a count and at four times it: written for timing each in a
// fresh optimised process (scripts/measure-bounds), not run by the suite.

#include "imaging/core/bitmap.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/dicombuilder.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/rawsynth.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/sizebombs.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewlayerfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tess;

namespace {

namespace bombs = test::bombs;
using bombs::Bytes;

class CostlyFiles : public test::VectViewFixture {
protected:
    // Count layers of Width x Height as the view writes them: each white with
    // a few black boxes, or a smooth gradient.
    Bytes DrawnLayers(int Count, int Width, int Height, bool Gradient, int Encoding) {
        TRododUzVect* v = PlaceVect(Width, Height);
        test::DrawBoxesOrGradients(v, Count, Gradient);
        Bytes file = test::LayersSaved(v, Encoding);
        delete v;
        return file;
    }
    Bytes Lenses(int Count, int Width, int Height) {
        TRododUzVect* v = PlaceVect(64, 64);
        Bytes file = test::Lenses(v, Count, Width, Height);
        delete v;
        return file;
    }
};

// A DICOM picture of 7 x 5 after Count private elements of two bytes each.
std::string DicomOfTinyElements(size_t Count) {
    test::DicomImage d;
    d.Pixels = std::string(70, '\x01');
    return test::DicomWithTinyElements(d, Count);
}

// Writes each file at its count ("-x1") and at four times its records or
// repetitions ("-x4") into the folder TESS_COSTLY_DIR names:
//   tess_imaging_tests --gtest_also_run_disabled_tests --gtest_filter=CostlyFiles.*
TEST_F(CostlyFiles, DISABLED_WriteCostlyFiles) {
    const char* dir = std::getenv("TESS_COSTLY_DIR");
    if (!dir) GTEST_SKIP() << "TESS_COSTLY_DIR names no folder";
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& Name, const auto& Bytes) {
        test::WriteFile(std::string(dir) + "/" + Name, std::string(Bytes.begin(), Bytes.end()));
    };
    auto both = [&](const std::string& Name, const std::string& Ext, auto Make) {
        for (int times : {1, 4}) write(Name + "-x" + std::to_string(times) + "." + Ext, Make(times));
    };
    // Files the library writes.
    both("layers-800x600-boxes-zlib", "lyr", [&](int T) { return DrawnLayers(40 * T, 800, 600, false, -1); });
    both("layers-800x600-boxes-png", "lyr", [&](int T) { return DrawnLayers(40 * T, 800, 600, false, 8); });
    both("layers-1000x1000-box-zlib", "lyr", [&](int T) { return DrawnLayers(20 * T, 1000, 1000, false, -1); });
    both("layers-3000x2000-gradient-zlib", "lyr", [&](int T) { return DrawnLayers(6 * T, 3000, 2000, true, -1); });
    both("objects-2000x2000-bitmaps", "rdv", [&](int T) { return BitmapObjectsFile(5 * T, 2000, 25); });
    both("objects-shadowed-boxes", "rdv",
         [](int T) { return test::drawings::ObjectsFile(test::drawings::ShadowedBoxes(1000 * T)); });
    // Large pictures, each decoded once: one bitmap object of 8000 x 8000 and
    // one of 12000 x 12000, and two of 8000 x 8000.
    write("objects-8000x8000-bitmap.rdv", BitmapObjectsFile(1, 8000, 100));
    write("objects-12000x12000-bitmap.rdv", BitmapObjectsFile(1, 12000, 150));
    write("objects-8000x8000-two-bitmaps.rdv", BitmapObjectsFile(2, 8000, 100));

    // Small files of costly work.
    const std::vector<test::GrowingMetafile> once = test::GrowingMetafiles(1), four = test::GrowingMetafiles(4);
    const char* metafiles[] = {"emf-clip-region-columns", "emf-clip-path-zigzag", "emf-clip-grid",
                               "emf-clip-exclusions",     "wmf-clip-exclusions",  "emf-ellipses-pen",
                               "wmf-ellipses-pen",        "emf-arcs-wide-pen",    "emf-rounded-boxes-wide-pen",
                               "emf-pattern-fills"};
    ASSERT_EQ(once.size(), std::size(metafiles));
    for (size_t i = 0; i < once.size(); ++i) {
        const std::string ext = once[i].bytes[0] == 1 ? "emf" : "wmf";
        write(std::string(metafiles[i]) + "-x1." + ext, once[i].bytes);
        write(std::string(metafiles[i]) + "-x4." + ext, four[i].bytes);
    }
    // Clip records of one box each xored into the clip, 1500 and 2000 of them.
    for (int count : {1500, 2000})
        both("emf-clip-xor-" + std::to_string(count), "emf",
             [count](int T) { return test::ClipXorMetafile(count * T); });
    // Scans of a few bytes each over a flat 4000 x 4000 JPEG, each a pass over its blocks.
    both("jpeg-empty-scans-4000x4000", "jpg", [](int T) { return bombs::JpegOfEmptyScans(4000, 20000 * T); });
    // A 1 x 1 screen and a frame claiming 20000 x 20000 in 150 KB (40000 x
    // 40000 in 600 KB four times over), and 65535 x 65535 in 1.6 MB.
    both("gif-frame-past-its-screen", "gif", [](int T) {
        const uint16_t side = uint16_t(20000 * (T == 1 ? 1 : 2));
        return bombs::GifOfFrames(1, 1, {{side, side, bombs::GifLzwOfMostPixels(150000 * size_t(T))}});
    });
    write("gif-frame-65535-past-its-screen.gif",
          bombs::GifOfFrames(1, 1, {{65535, 65535, bombs::GifLzwOfMostPixels(1600000)}}));
    both("jpeg-empty-segments", "jpg", [](int T) {
        std::string b("\xFF\xD8", 2);
        for (size_t i = 0; i < 1'600'000 * size_t(T); ++i) b.append("\xFF\xFE\x00\x02", 4);
        b.append("\xFF\xC0\x00\x0B\x08\x00\x64\x00\xC8\x01\x01\x11\x00", 13);
        return b;
    });
    both("foveon-zero-text", "x3f", [](int T) {
        return test::rawsynth::FoveonOfText(std::string((size_t(4) << 20) * size_t(T), '\0'), 2304, 1531);
    });
    both("dicom-tiny-elements", "dcm", [](int T) { return DicomOfTinyElements(3'200'000 * size_t(T)); });
    both("pgm-empty-comments", "pgm", [](int T) {
        std::string b = "P2\n";
        const size_t lines = 10'000'000 * size_t(T);
        b.reserve(2 * lines + 32);
        for (size_t i = 0; i < lines; ++i) b += "#\n";
        return b + "2 1\n255\n1 2\n";
    });
    both("layers-2x2-drawn-at-2000x2000", "lyr",
         [](int T) { return test::StretchedTinyLayers(4000 * size_t(T), 2000); });
    both("layers-lenses-4000x3500", "lyr", [&](int T) { return Lenses(8 * T, 4000, 3500); });
    // Fewer of either, which load: what a later paint of them costs.
    for (size_t count : {20, 100, 400})
        write("layers-2x2-drawn-at-2000x2000-" + std::to_string(count) + ".lyr",
              test::StretchedTinyLayers(count, 2000));
    for (int count : {1, 2, 4})
        write("layers-lenses-1000x800-" + std::to_string(count) + ".lyr", Lenses(count, 1000, 800));
    both("layers-2x2", "lyr", [](int T) {
        return bombs::LayersOfImages(-2, 200'000 * size_t(T), [](size_t) { return bombs::RawRecord(2, 2, rd24RGB); });
    });
    // Long paths: a stroke, a fill and a dotted stroke of many points, one
    // metafile record of many curves; and arcs that cost what they are.
    both("objects-zigzag-polyline", "rdv",
         [](int T) { return test::drawings::ObjectsFile({test::drawings::Zigzag(25'000 * T)}); });
    both("objects-zigzag-polygon", "rdv",
         [](int T) { return test::drawings::ObjectsFile({test::drawings::Zigzag(25'000 * T, 1000, 50, true)}); });
    both("objects-dotted-zigzag", "rdv",
         [](int T) { return test::drawings::ObjectsFile({test::drawings::DottedZigzag(2000 * T)}); });
    both("emf-long-polybezier", "emf", [](int T) { return test::EmfOfLongPolyBezier(25'000 * T); });
    write("objects-arcs-narrow-pens.rdv", test::drawings::ObjectsFile(test::drawings::Arcs(1000, 3000, 20, 60)));
    write("objects-arcs-800-pixel-pen.rdv", test::drawings::ObjectsFile(test::drawings::Arcs(100, 3000, 800, 800)));
    both("objects-long-labels", "rdv", [](int T) {
        TRDVectObject label = bombs::BoxObject(600, 300, 100, 200);
        label.Kind = vokLabelLine;
        label.LogFont = test::drawings::FontOf(300);
        for (int i = 0; label.Text.size() < 5000; ++i) label.Text += char('a' + i % 26);
        return bombs::RepeatedObjectsFile(label, 400 * size_t(T));
    });
}

} // namespace
