#include "imaging/formats/metafile.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/byteorder.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tess {
namespace {

std::string EMF(uint32_t Type = 1, uint32_t Signature = 0x464D4520, size_t Size = 108) {
    std::string s(Size, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&s[0]);
    StoreLE32(p, Type);
    if (Size >= 44) StoreLE32(p + 40, Signature);
    return s;
}

std::string WMF(bool Placeable, uint16_t Type = 1, uint16_t Words = 9, uint16_t Parameters = 0) {
    std::string s(Placeable ? 22 : 0, '\0');
    if (Placeable) StoreLE32(reinterpret_cast<uint8_t*>(&s[0]), 0x9AC6CDD7);
    std::string h(18, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&h[0]);
    StoreLE16(p, Type);
    StoreLE16(p + 2, Words);
    StoreLE16(p + 4, 0x300);
    StoreLE16(p + 16, Parameters);
    return s + h + std::string(6, '\0');
}

TEST(MetafileDetectors, AnswerByHeaderAndKeepThePosition) {
    struct Case {
        const char* Name;
        std::string Data;
        bool EMF, WMF;
    };
    const Case cases[] = {
        {"enhanced", EMF(), true, false},
        {"enhanced, 44 bytes", EMF(1, 0x464D4520, 44), true, false},
        {"enhanced cut before the signature", EMF(1, 0x464D4520, 43), false, false},
        {"record type 2", EMF(2), false, false},
        {"standard", WMF(false), false, true},
        {"placeable", WMF(true), false, true},
        {"one parameter", WMF(false, 1, 9, 1), false, false},
        {"disk metafile", WMF(true, 2), false, false},
        {"placeable key alone", WMF(true).substr(0, 22), false, false},
        {"standard cut short", WMF(false).substr(0, 17), false, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string data = "xy" + c.Data;
        TRDMemStream m(data.data(), int64_t(data.size()));
        m.SetPosition(2);
        EXPECT_EQ(RDTryEMFStream(&m), c.EMF);
        EXPECT_EQ(m.GetPosition(), 2);
        EXPECT_EQ(RDTryWMFStream(&m), c.WMF);
        EXPECT_EQ(m.GetPosition(), 2);
    }
}

TEST(MetafileDetectors, FileAgreesOnOurHeaders) {
    if (!test::HaveProgram("/usr/bin/file")) GTEST_SKIP() << "file is needed";
    test::TempDir dir;
    test::WriteFile(dir / "a.emf", EMF());
    test::WriteFile(dir / "b.wmf", WMF(true));
    EXPECT_NE(test::RunCommand("/usr/bin/file -b " + test::ShellQuote(dir / "a.emf")).Output.find("Enhanced"),
              std::string::npos);
    EXPECT_NE(test::RunCommand("/usr/bin/file -b " + test::ShellQuote(dir / "b.wmf")).Output.find("metafile"),
              std::string::npos);
}

TEST(MetafileDetectors, BareHeadersAreFoundAndFailCleanly) {
    RDInitialize();
    {
        test::TempDir dir;
        test::WriteFile(dir / "a.emf", EMF());
        test::WriteFile(dir / "b.wmf", WMF(true));
        EXPECT_EQ(RDDetectFileFormat(std::filesystem::path(dir / "a.emf").wstring(), false), 10);
        EXPECT_EQ(RDDetectFileFormat(std::filesystem::path(dir / "b.wmf").wstring(), false), 9);
        for (const char* name : {"a.emf", "b.wmf"}) {
            SCOPED_TRACE(name);
            TRododUzIO io(nullptr);
            int finishes = 0;
            io.OnFinishWork = [&](TObject*) { ++finishes; };
            io.GetRDBitmap()->Allocate(4, 4, rd24RGB);
            io.LoadFromFile(std::filesystem::path(dir / name).wstring());
            EXPECT_TRUE(io.Aborting);
            EXPECT_EQ(finishes, 1);
        }
    }
    RDFinalize();
}

} // namespace
} // namespace tess
