#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/library/startup.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tess {
namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Only the tests' own signature tests: formats built later must not change the outcome.
    void SetUp() override {
        RDInitialize();
        RDDetectors = TRDDetectors{};
    }
    void TearDown() override {
        RDFinalize();
        RDDetectors = TRDDetectors{};
    }
};

std::unique_ptr<TRDFileFormatInfo> PluginRow(int32_t Type, const char* Exts) {
    auto row = std::make_unique<TRDFileFormatInfo>();
    row->FileType = Type;
    row->Description = "Test plug-in";
    row->Extensions = Exts;
    row->ReadRoutine = [](TStream*, TRDBitmap*, TIOParamsVals&, TRDProgressRecord&, bool) {};
    return row;
}

TEST_F(RegistryTest, LooksUpRowsAndExtensions) {
    // The HD Photo row is there when the start-up found the codec, and only then.
    EXPECT_TRUE(RDWICAvailable);
    EXPECT_EQ(RDFormatRegistryCount(), 26);
    ASSERT_NE(RDFormatRegistryFind(29), nullptr);
    RDWICAvailable = false;
    RDFormatRegistryCreate();
    EXPECT_EQ(RDFormatRegistryCount(), 25);
    EXPECT_EQ(RDFormatRegistryFind(29), nullptr);
    RDWICAvailable = true;
    RDFormatRegistryCreate();
    for (const wchar_t* ext : {L".jpg", L"JPG", L".JpG", L"jpe"}) {
        ASSERT_NE(RDFormatRegistryFindByExt(ext), nullptr) << ext;
        EXPECT_EQ(RDFormatRegistryFindByExt(ext)->FileType, 3);
    }
    EXPECT_EQ(RDFormatRegistryFindByExt(L""), nullptr);
    EXPECT_EQ(RDFormatRegistryFindByExt(L"."), nullptr);
    EXPECT_EQ(RDFindTypeOfExt(L".xyz"), 0);
    EXPECT_EQ(RDFormatRegistryExt(1, 5), "XIF");
    EXPECT_EQ(RDFormatRegistryExt(1, 6), "");
    EXPECT_EQ(RDFormatRegistryExtCount(1), 6);
    EXPECT_EQ(RDFormatRegistryExtCount(3), 4);
    EXPECT_EQ(RDFormatRegistryExtCount(21), 0);
    EXPECT_EQ(RDFormatRegistryExt(999, 0), "");
    EXPECT_TRUE(RDFormatRegistryFind(20)->BuiltIn);
    EXPECT_EQ(RDFormatRegistryFind(15), nullptr); // AVI has no row

    // An empty item ends the list.
    RDFormatRegistryAdd(PluginRow(4200, "AAA;;BBB"));
    EXPECT_EQ(RDFormatRegistryExtCount(4200), 1);
    EXPECT_EQ(RDFindTypeOfExt(L"bbb"), 0);
}

TEST_F(RegistryTest, RemovingTheRawRowHandsItsExtensionsToAPlugin) {
    RDFormatRegistryAdd(PluginRow(4096, "NEF;CR2"));
    EXPECT_EQ(RDFindTypeOfExt(L".nef"), 20); // a built-in row wins a shared extension
    RDFormatRegistryRemove(20);
    EXPECT_EQ(RDFormatRegistryFind(20), nullptr);
    EXPECT_EQ(RDFindTypeOfExt(L".NEF"), 4096);
    EXPECT_EQ(RDFindTypeOfExt(L".crw"), 0);
    RDFormatRegistryRemove(20); // absent: nothing
    RDFormatRegistryRemove(4096);
    EXPECT_EQ(RDFindTypeOfExt(L".nef"), 0);
}

std::string Header(const char* Tag, uint32_t Length) {
    std::string h(12, '\0');
    std::memcpy(h.data(), Tag, std::strlen(Tag));
    std::memcpy(h.data() + 8, &Length, 4);
    return h;
}

int32_t Detect(const std::string& Bytes, int64_t Start = 0) {
    TRDMemStream s(Bytes.data(), int64_t(Bytes.size()));
    s.SetPosition(Start);
    int32_t type = RDDetectStreamFormat(&s);
    EXPECT_EQ(s.GetPosition(), Start);
    return type;
}

bool gSawTIFF = false;
bool TIFFYes(TStream* s) {
    char b[2];
    gSawTIFF = true;
    return s->Read(b, 2) == 2 && b[0] == 'I' && b[1] == 'I';
}
bool RAWTIFF(TStream* s) {
    char b[4];
    return s->Read(b, 4) == 4 && b[2] == 'R';
}
bool AlwaysTrue(TStream* s) {
    char b[3];
    s->Read(b, 3); // moves the position: detection must put it back
    return true;
}
bool RawYes(TStream*) { return true; }

TEST_F(RegistryTest, DetectsStreamHeadersFirstAndInOrder) {
    RDDetectors.TryTIFF = TIFFYes;
    std::string pad(200, '\x01');
    EXPECT_EQ(Detect(Header("TIFF", 100) + "II*" + pad), 1);
    EXPECT_FALSE(gSawTIFF); // recognised by its header before any signature
    EXPECT_EQ(Detect(Header("JFIF", 10) + pad), 3);
    EXPECT_EQ(Detect(Header("PCX2", 10) + pad), 4);
    EXPECT_EQ(Detect(std::string("PCX\0", 4) + "x"), 4);
    EXPECT_EQ(Detect("GIF89a" + pad), 2);
    EXPECT_EQ(Detect("BM" + pad), 5);
    std::string pcx = pad;
    pcx[0] = 10;
    pcx[1] = 5;
    EXPECT_EQ(Detect(pcx), 4);
    EXPECT_EQ(Detect(std::string("RIFF\0\0\0\0AVI LIST", 16) + pad), 15);
    EXPECT_EQ(Detect(pad), 0);
    // Twelve bytes or fewer never match a 12-byte header.
    EXPECT_EQ(Detect(Header("TIFF", 0)), 0);
    // From the stream's position, not its start.
    EXPECT_EQ(Detect("xxxx" + Header("JFIF", 1) + pad, 4), 3);
}

TEST_F(RegistryTest, TIFFThatIsARawFileFallsThroughToLaterTests) {
    RDDetectors.TryTIFF = TIFFYes;
    RDDetectors.TryCameraRAWTIFF = RAWTIFF;
    RDDetectors.TryRAW = RawYes;
    std::string pad(40, '\0');
    EXPECT_EQ(Detect(std::string("II*\0", 4) + pad), 1);
    EXPECT_EQ(Detect(std::string("IIR\0", 4) + pad), 20); // raw identification comes last

    // A plug-in's try routine is asked before the raw identification.
    auto row = PluginRow(4097, "DNG");
    row->TryRoutine = [](TStream* s, int32_t) { return AlwaysTrue(s); };
    RDFormatRegistryAdd(std::move(row));
    EXPECT_EQ(Detect(std::string("IIR\0", 4) + pad), 4097);
}

TEST_F(RegistryTest, DetectorThatThrowsGivesWhatWasFound) {
    RDDetectors.TryHDP = [](TStream*) -> bool { throw std::runtime_error("bad"); };
    EXPECT_EQ(Detect(std::string(40, 'z')), 0);
}

TEST_F(RegistryTest, FileExtensionAndContent) {
    test::TempDir dir;
    std::string jpegBytes = Header("JFIF", 4) + std::string(20, 'j');
    std::string tiffBytes = Header("TIFF", 4) + std::string(20, 't');
    test::WriteFile(dir / "photo.png", jpegBytes);
    test::WriteFile(dir / "photo.jpg", jpegBytes);
    test::WriteFile(dir / "shot.nef", tiffBytes);
    test::WriteFile(dir / "noext", jpegBytes);
    test::WriteFile(dir / "empty.tst", "");
    auto W = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };

    EXPECT_EQ(RDDetectFileFormat(W(dir / "photo.png"), true), 0); // content and name disagree
    EXPECT_EQ(RDDetectFileFormat(W(dir / "photo.png"), false), 3);
    EXPECT_EQ(RDDetectFileFormat(W(dir / "photo.jpg"), true), 3);
    EXPECT_EQ(RDDetectFileFormat(W(dir / "shot.nef"), true), 20); // a TIFF named as camera RAW
    EXPECT_EQ(RDDetectFileFormat(W(dir / "noext"), true), 0);
    EXPECT_EQ(RDDetectFileFormat(W(dir / "noext"), false), 3);
    EXPECT_EQ(RDDetectFileFormat(W(dir / "missing.jpg"), false), 0);
    EXPECT_EQ(RDDetectFileFormat(L"", false), 0);
    EXPECT_EQ(RDDetectFileFormat(W(dir.Path()), false), 0); // a folder

    RDFormatRegistryAdd(PluginRow(4096, "TST"));
    EXPECT_EQ(RDDetectFileFormat(W(dir / "empty.tst"), true), 4096); // a plug-in's extension decides
}

} // namespace
} // namespace tess

namespace tess {
namespace {

int gUnloadCalls = 0;
bool gRowSeenAtUnload = false;
void UnloadPlugins() {
    ++gUnloadCalls;
    gRowSeenAtUnload = RDFormatRegistryFind(4096) != nullptr;
    RDFormatRegistryRemove(4096);
}

TEST(IOStartup, StartsTheRegistryAndUnloadsPluginsBeforeFreeingIt) {
    RDInitialize();
    EXPECT_NE(RDFormatRegistryFind(20), nullptr);
    EXPECT_EQ(RDFormatRegistryExtCount(3), 4);
    RDFormatRegistryAdd(PluginRow(4096, "TST"));
    RDIOPluginsUnloadHook = UnloadPlugins;
    RDFinalize();
    RDIOPluginsUnloadHook = nullptr;
    EXPECT_EQ(gUnloadCalls, 1);
    EXPECT_TRUE(gRowSeenAtUnload);
    EXPECT_EQ(RDFormatRegistryFind(20), nullptr); // gone with the registry
    EXPECT_EQ(RDFormatRegistryCount(), 0);
}

} // namespace
} // namespace tess
