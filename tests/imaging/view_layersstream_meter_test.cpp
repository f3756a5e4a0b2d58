// Layer and object files that repeat one structure, under the load's meter:
// each ends loaded or refused with its reason, and four times the structure
// costs at most four times as much.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "platform/sys/stream.h"
#include "tests/imaging/viewfixture.h"
#include "tests/support/layerbombs.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tess;

namespace {

namespace bombs = test::bombs;
using bombs::Bytes;

class LayersMeterTest : public test::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        RDInitialize(); // the file formats
    }
};

// A small HD Photo picture, as the library writes it.
Bytes SmallHdPhoto() {
    TRDBitmap picture(8, 8, rd24RGB);
    picture.Fill(0);
    TMemoryStream s;
    TIOParamsVals params(nullptr);
    TRDProgressRecord progress;
    RDIOFindEntry(29)->Write(&s, &picture, params, progress);
    const auto* p = static_cast<const uint8_t*>(s.GetMemory());
    return Bytes(p, p + s.GetSize());
}

// A 1000 x 1000 PNG of zeros padded with zeros to Size bytes.
Bytes PaddedPng(size_t Size) {
    Bytes png = bombs::PlainPng(1000, 1000);
    png.resize(std::max(png.size(), Size), 0);
    return png;
}

// The files of each shape at a count and four times it, for measuring in a
// fresh process (bench/tools/loadimage.cpp): run this
// (--gtest_also_run_disabled_tests) with TESS_BOMB_DIR naming a folder.
TEST_F(LayersMeterTest, DISABLED_WriteRepeatedStructureFiles) {
    const char* dir = std::getenv("TESS_BOMB_DIR");
    if (!dir) GTEST_SKIP() << "TESS_BOMB_DIR names no folder";
    const Bytes hdp = SmallHdPhoto();
    const Bytes deflated = bombs::DeflatedRawRecord(12500, 12500, rd24RGB);
    const Bytes tiny = bombs::RawRecord(1, 1, rd24RGB);
    const std::pair<std::string, Bytes> files[] = {
        {"lyr-deflated-raw-470mb.lyr", bombs::LayersOfImages(-1, 1, [&](size_t) { return deflated; })},
        {"lyr-deflated-raw-4x470mb.lyr", bombs::LayersOfImages(-1, 4, [&](size_t) { return deflated; })},
        {"lyr-deflated-raw-1860mb.lyr",
         bombs::LayersOfImages(-1, 1, [&](size_t) { return bombs::DeflatedRawRecord(21500, 21600, rd32RGB); })},
        {"lyr-padded-200.lyr", bombs::LayersOfImages(8, 200, [&](size_t) { return PaddedPng(8000); })},
        {"lyr-padded-800.lyr", bombs::LayersOfImages(8, 800, [&](size_t) { return PaddedPng(8000); })},
        {"lyr-hdphoto-2000.lyr", bombs::LayersOfImages(29, 2000, [&](size_t) { return hdp; })},
        {"lyr-hdphoto-8000.lyr", bombs::LayersOfImages(29, 8000, [&](size_t) { return hdp; })},
        {"lyr-tiny-50000.lyr", bombs::LayersOfImages(-2, 50000, [&](size_t) { return tiny; })},
        {"lyr-tiny-200000.lyr", bombs::LayersOfImages(-2, 200000, [&](size_t) { return tiny; })},
        {"rdv-empty-slots-1m.rdv", bombs::EmptySlotsObjectsFile(1'000'000)},
        {"rdv-empty-slots-4m.rdv", bombs::EmptySlotsObjectsFile(4'000'000)},
        {"rdv-empty-slots-10m.rdv", bombs::EmptySlotsObjectsFile(10'000'000)},
    };
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : files)
        test::WriteFile(std::string(dir) + "/" + name, std::string(bytes.begin(), bytes.end()));
}

} // namespace
