#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/exception.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tess {
namespace {

constexpr int32_t kTestType = 4096;

// A tiny format of the tests' own: "TSTF", width, height (32-bit little-endian),
// then the rows as blue, green, red.
std::string Encode(int W, int H, uint8_t Seed) {
    std::string s = "TSTF";
    s.append(reinterpret_cast<const char*>(&W), 4);
    s.append(reinterpret_cast<const char*>(&H), 4);
    for (int i = 0; i < W * H * 3; ++i) s += char(Seed + i);
    return s;
}

std::function<void()> gReadGate; // runs before a read, on the reading thread

void TestRead(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    if (gReadGate) gReadGate();
    char magic[4];
    int32_t w = 0, h = 0;
    if (Stream->Read(magic, 4) != 4 || std::memcmp(magic, "TSTF", 4) != 0 || Stream->Read(&w, 4) != 4 ||
        Stream->Read(&h, 4) != 4 || w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        *Progress.AbortFlag = true;
        return;
    }
    Params.WIDTH = w;
    Params.HEIGHT = h;
    Params.SAMPLESPERPIXEL = 3;
    if (ParamsOnly) return;
    if (!Bitmap->Allocate(w, h, rd24RGB)) {
        *Progress.AbortFlag = true;
        return;
    }
    for (int y = 0; y < h; ++y) {
        if (Stream->Read(Bitmap->GetScanline(y), w * 3) != w * 3) {
            *Progress.AbortFlag = true;
            return;
        }
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, (y + 1) * 100 / h);
    }
}

void TestWrite(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals&, TRDProgressRecord& Progress) {
    int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (Bitmap->GetPixelFormat() != rd24RGB) {
        *Progress.AbortFlag = true;
        return;
    }
    Stream->WriteBuffer("TSTF", 4);
    Stream->WriteBuffer(&w, 4);
    Stream->WriteBuffer(&h, 4);
    for (int y = 0; y < h; ++y) Stream->WriteBuffer(Bitmap->GetScanline(y), w * 3);
}

bool TestTry(TStream* Stream, int32_t) {
    char magic[4];
    return Stream->Read(magic, 4) == 4 && std::memcmp(magic, "TSTF", 4) == 0;
}

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        RDInitialize();
        RDDetectors = TRDDetectors{}; // only the test format's own try routine
        auto row = std::make_unique<TRDFileFormatInfo>();
        row->FileType = kTestType;
        row->Description = "Test format";
        row->Extensions = "TST";
        row->ReadRoutine = TestRead;
        row->WriteRoutine = TestWrite;
        row->TryRoutine = TestTry;
        RDFormatRegistryAdd(std::move(row));
        io.OnFinishWork = [this](TObject*) { ++finishes; };
        io.OnProgress = [this](TObject*, int per) { progress.push_back(per); };
    }
    void TearDown() override {
        gReadGate = nullptr;
        for (int32_t t : {1, 3, 4}) RDIOUnregisterEntry(t);
        RDFinalize();
    }
    std::string Path(const std::string& Name) { return dir / Name; }

    test::TempDir dir;
    TRododUzIO io{nullptr};
    int finishes = 0;
    std::vector<int> progress;
};

TEST_F(ComponentTest, LoadsAndSavesByName) {
    test::WriteFile(Path("in.TST"), Encode(3, 2, 10));
    io.LoadFromFile(test::Wide(Path("in.TST")));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(finishes, 1);
    ASSERT_EQ(io.GetRDBitmap()->GetWidth(), 3);
    EXPECT_EQ(io.GetRDBitmap()->GetScanline(1)[0], 10 + 9);
    EXPECT_EQ(io.Params->FILENAME, test::Wide(Path("in.TST")));
    EXPECT_EQ(io.Params->FILETYPE, kTestType);
    EXPECT_EQ(progress.back(), 100);

    io.SaveToFile(test::Wide(Path("out.tst")));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(finishes, 2);
    EXPECT_EQ(test::ReadFile(Path("out.tst")), Encode(3, 2, 10));

    // The same by type and by content.
    TMemoryStream mem;
    io.SaveToStream(&mem, kTestType);
    EXPECT_EQ(mem.GetSize(), int64_t(Encode(3, 2, 10).size()));
    TRododUzIO other(nullptr);
    mem.SetPosition(0);
    other.LoadFromStream(&mem);
    EXPECT_FALSE(other.Aborting);
    EXPECT_EQ(other.GetRDBitmap()->GetHeight(), 2);
    EXPECT_EQ(other.Params->FILETYPE, kTestType);
    EXPECT_TRUE(other.Params->FILENAME.empty());
    std::string bytes = Encode(1, 1, 7);
    other.LoadFromBuffer(bytes.data(), int32_t(bytes.size()), 0);
    EXPECT_EQ(other.GetRDBitmap()->GetWidth(), 1);
}

TEST_F(ComponentTest, ReadsParametersOnly) {
    test::WriteFile(Path("a.tst"), Encode(5, 4, 0));
    io.ReadParamsFromFile(test::Wide(Path("a.tst")));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->WIDTH, 5);
    EXPECT_EQ(io.Params->HEIGHT, 4);
    EXPECT_EQ(io.Params->FILETYPE, kTestType);
    EXPECT_TRUE(io.GetRDBitmap()->IsEmpty()); // no pixels decoded
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(progress, std::vector<int>{100}); // only the finish

    io.ReadParamsFromFile(test::Wide(Path("missing.tst")));
    EXPECT_EQ(io.Params->FILETYPE, 0);
    EXPECT_EQ(io.Params->FILENAME, test::Wide(Path("missing.tst")));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 2);

    test::WriteFile(Path("bad.tst"), "TSTX");
    io.ReadParamsFromFile(test::Wide(Path("bad.tst")));
    EXPECT_EQ(io.Params->FILETYPE, 0);
    EXPECT_EQ(finishes, 3);
}

TEST_F(ComponentTest, FailedLoadsAbortWithOneFinish) {
    struct Case {
        std::string Name;
        std::string Content; // empty: no file
    };
    const Case cases[] = {
        {"", ""},                // empty name
        {"missing.tst", ""},     // no file
        {"bad.tst", "TSTF\x01"}, // the reader meets bad data
        {"photo.xyz", ""},       // no row for the extension
        {"drawing.emf", "EMF?"}, // a built-in format with no reader here
        {"clip.avi", ""},        // no video service
    };
    for (const auto& c : cases) {
        if (!c.Content.empty()) test::WriteFile(Path(c.Name), c.Content);
        finishes = 0;
        io.Aborting = false;
        std::wstring name = c.Name.empty() ? std::wstring() : test::Wide(Path(c.Name));
        EXPECT_NO_THROW(io.LoadFromFile(name)) << c.Name;
        EXPECT_TRUE(io.Aborting) << c.Name;
        EXPECT_EQ(finishes, 1) << c.Name;
    }

    // A reader that throws is a failed load too.
    gReadGate = [] { throw std::runtime_error("decoder"); };
    test::WriteFile(Path("ok.tst"), Encode(1, 1, 0));
    finishes = 0;
    io.LoadFromFile(test::Wide(Path("ok.tst")));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 1);
}

TEST_F(ComponentTest, UnrecognisedStreamIsNotASuccess) {
    io.GetRDBitmap()->Allocate(2, 2, rd24RGB);
    std::string junk(64, 'q');
    TRDMemStream s(junk.data(), int64_t(junk.size()));
    io.Aborting = false;
    io.LoadFromStream(&s);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 0);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2);
    EXPECT_EQ(s.GetPosition(), 0);
}

TEST_F(ComponentTest, SavingWhereNoFormatWritesFailsWithoutAFile) {
    io.GetRDBitmap()->Allocate(2, 2, rd24RGB);
    for (const char* name : {"a.pix", "a.xif", "a.xyz", "a.cur", "a.nef", "a.emf"}) {
        io.Aborting = false;
        io.SaveToFile(test::Wide(Path(name)));
        EXPECT_TRUE(io.Aborting) << name;
        EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
    }
    EXPECT_EQ(finishes, 0);
    for (int32_t type : {21, 7, 9, 12345}) {
        TMemoryStream mem;
        io.Aborting = false;
        io.SaveToStream(&mem, type);
        EXPECT_TRUE(io.Aborting) << type;
        EXPECT_EQ(mem.GetSize(), 0) << type;
    }
}

// A built-in format's entry with the test codec, to drive the shared pattern.
void RegisterEntry(int32_t Type, const char* Tag) {
    TRDIOEntry e;
    e.Read = TestRead;
    e.Write = TestWrite;
    e.StreamHeaderTag = Tag;
    RDIORegisterEntry(Type, e);
}

TEST_F(ComponentTest, StreamHeadersRoundTrip) {
    RegisterEntry(1, "TIFF");
    io.StreamHeaders = true;
    TMemoryStream mem;
    for (uint8_t seed : {1, 50}) {
        io.GetRDBitmap()->Allocate(seed == 1 ? 2 : 3, 1, rd24RGB);
        io.GetRDBitmap()->GetScanline(0)[0] = seed;
        io.SaveToStream(&mem, 1);
        ASSERT_FALSE(io.Aborting);
    }
    std::string bytes(static_cast<const char*>(mem.GetMemory()), size_t(mem.GetSize()));
    EXPECT_EQ(bytes.substr(0, 4), "TIFF");
    EXPECT_EQ(bytes[8], char(12 + 6)); // the length of the data behind the header

    mem.SetPosition(0);
    TRododUzIO reader(nullptr);
    reader.StreamHeaders = true;
    reader.LoadFromStream(&mem); // the header is recognised first
    EXPECT_EQ(reader.GetRDBitmap()->GetWidth(), 2);
    reader.LoadFromStreamFormat(&mem, 1);
    EXPECT_EQ(reader.GetRDBitmap()->GetWidth(), 3);
    EXPECT_EQ(reader.GetRDBitmap()->GetScanline(0)[0], 50);
    EXPECT_EQ(mem.GetPosition(), mem.GetSize());
}

TEST_F(ComponentTest, MissingOrWrongHeaderAborts) {
    RegisterEntry(4, "PCX2");
    RegisterEntry(3, "JFIF");
    std::string plain = Encode(1, 1, 0);
    io.StreamHeaders = true;
    io.GetRDBitmap()->Allocate(4, 4, rd24RGB);
    TRDMemStream s(plain.data(), int64_t(plain.size()));
    io.LoadFromStreamFormat(&s, 4);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 4); // untouched

    // A JPEG stream load skips a header when there is one, whatever the switch.
    io.StreamHeaders = false;
    uint32_t len = uint32_t(plain.size());
    std::string withHeader =
        std::string("JFIF\0\0\0\0", 8) + std::string(reinterpret_cast<char*>(&len), 4) + plain + "tail";
    TRDMemStream j(withHeader.data(), int64_t(withHeader.size()));
    io.LoadFromStreamFormat(&j, 3);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 1);
    EXPECT_EQ(j.GetPosition(), int64_t(12 + plain.size()));
}

TEST_F(ComponentTest, EntryLoadOfMissingFileRaisesAfterOneFinish) {
    RegisterEntry(3, "JFIF");
    EXPECT_THROW(io.LoadFromFile(test::Wide(Path("missing.jpg"))), EStreamError);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 1);
}

TEST_F(ComponentTest, SourceText) {
    io.GetRDBitmap()->Allocate(2, 2, rd24RGB);
    for (int y = 0; y < 2; ++y) std::memset(io.GetRDBitmap()->GetScanline(y), 255, 6);
    io.SaveToSourceText(test::Wide(Path("white.txt")), 0, 3);
    EXPECT_EQ(test::ReadFile(Path("white.txt")), "  \r\n  \r\n");

    io.GetRDBitmap()->Allocate(1, 1, rd24RGB);
    std::memset(io.GetRDBitmap()->GetScanline(0), 0, 3);
    io.SaveToSourceText(test::Wide(Path("img.pas")), kTestType, 0);
    std::string text = test::ReadFile(Path("img.pas"));
    EXPECT_NE(text.find("  img_pas_Size = 15;\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("$54,$53,$54,$46,"), std::string::npos) << text;
    EXPECT_NE(text.find("$00);\r\n"), std::string::npos) << text;

    // A save that writes nothing gives an empty array, not a read past the data.
    io.SaveToSourceText(test::Wide(Path("none.txt")), 21, 1);
    EXPECT_EQ(test::ReadFile(Path("none.txt")), "\\\\ Size=0\r\n\r\n");
}

TEST_F(ComponentTest, AdjustDPIEvensTheResolutions) {
    struct Case {
        int W, H, DpiX, DpiY, NewW, NewH, Dpi;
    };
    const Case cases[] = {
        {100, 50, 200, 100, 100, 100, 200}, {100, 50, 100, 200, 100, 25, 100},  {100, 51, 100, 200, 100, 25, 100},
        {100, 50, 300, 300, 100, 50, 300},  {50, 100, 100, 200, 100, 100, 200},
    };
    for (const auto& c : cases) {
        io.GetRDBitmap()->Allocate(c.W, c.H, rd24RGB);
        io.Params->WIDTH = c.W;
        io.Params->HEIGHT = c.H;
        io.Params->DPIX = c.DpiX;
        io.Params->DPIY = c.DpiY;
        io.AdjustDPI();
        EXPECT_EQ(io.GetRDBitmap()->GetWidth(), c.NewW);
        EXPECT_EQ(io.GetRDBitmap()->GetHeight(), c.NewH);
        EXPECT_EQ(io.Params->DPIX, c.Dpi);
        EXPECT_EQ(io.Params->DPIY, c.Dpi);
    }
}

// The evened-out picture is judged like one the load delivers. A 120 KB
// bilevel BMP of 4000 x 240 at 65535 x 48 dots per inch evens out at 4000 x
// 327,675 (loaded, 2.7 s and 330 MB; 60 s and 3.8 GB in colour): refused by
// the pixel limit, with its reason, before the picture exists; at 200 x 100
// it evens out and loads.
TEST_F(ComponentTest, AdjustDPIJudgesTheEvenedOutPictureLikeALoadedOne) {
    auto bmp = [](int32_t XPerMetre, int32_t YPerMetre) {
        const int32_t w = 4000, h = 240, row = w / 8;
        std::string b = "BM";
        auto u32 = [&b](uint32_t V) { b.append(reinterpret_cast<const char*>(&V), 4); };
        auto u16 = [&b](uint16_t V) { b.append(reinterpret_cast<const char*>(&V), 2); };
        u32(uint32_t(62 + row * h)), u32(0), u32(62);
        u32(40), u32(w), u32(h), u16(1), u16(1), u32(0), u32(uint32_t(row * h));
        u32(uint32_t(XPerMetre)), u32(uint32_t(YPerMetre)), u32(2), u32(0);
        u32(0), u32(0xFFFFFF);
        b.append(size_t(row * h), '\x55');
        return b;
    };
    struct Case {
        int32_t x, y;
        int width, height;
        const char* reason;
    } cases[] = {
        {2'580'118, 1890, 0, 0, "the evened-out resolution asks for a picture larger than the pixel limit"},
        {7874, 3937, 4000, 480, ""},
    };
    io.AutoAdjustDPI = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        const std::string file = bmp(c.x, c.y);
        TRDMemStream stream(file.data(), int64_t(file.size()));
        io.LoadFromStreamBMP(&stream);
        EXPECT_EQ(io.Aborting, c.width == 0);
        EXPECT_EQ(io.GetLoadFailReason(), c.reason);
        if (c.width) {
            EXPECT_EQ(io.GetRDBitmap()->GetWidth(), c.width);
            EXPECT_EQ(io.GetRDBitmap()->GetHeight(), c.height);
            EXPECT_EQ(io.Params->DPIY, 200);
        }
    }
}

// Without the filtered setting the image keeps its format and its pixels; with
// it the image turns rd24RGB and the new columns blend their neighbours.
TEST_F(ComponentTest, AdjustDPIHonoursTheFilteredSetting) {
    for (bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "nearest");
        TRDBitmap* image = io.GetRDBitmap();
        ASSERT_TRUE(image->Allocate(2, 4, rd8g));
        for (int y = 0; y < 4; ++y) {
            image->GetScanline(y)[0] = 0;
            image->GetScanline(y)[1] = 255;
        }
        io.Params->WIDTH = 2;
        io.Params->HEIGHT = 4;
        io.Params->DPIX = 100;
        io.Params->DPIY = 200;
        io.FilteredAdjustDPI = filtered;
        io.AdjustDPI();
        ASSERT_EQ(image->GetWidth(), 4);
        ASSERT_EQ(image->GetHeight(), 4);
        EXPECT_EQ(image->GetPixelFormat(), filtered ? rd24RGB : rd8g);
        const uint8_t* row = image->GetScanline(1);
        const int step = filtered ? 3 : 1;
        bool blended = false;
        for (int x = 0; x < 4; ++x) {
            uint8_t v = row[x * step];
            if (filtered) {
                EXPECT_EQ(row[x * 3 + 1], v);
                EXPECT_EQ(row[x * 3 + 2], v);
            }
            blended = blended || (v != 0 && v != 255);
        }
        EXPECT_EQ(blended, filtered);
        EXPECT_EQ(row[0], 0);
        EXPECT_EQ(row[3 * step], 255);
    }
}

// A save turns an image that is neither rd24RGB nor rd1g into rd24RGB before
// the writer sees it (the test writer refuses anything but rd24RGB).
TEST_F(ComponentTest, SavingConvertsThePixelFormatFirst) {
    RegisterEntry(1, nullptr);
    struct Case {
        const char* Name;
        bool ByEntry;
    };
    for (const Case& c : {Case{"row", false}, Case{"entry", true}}) {
        SCOPED_TRACE(c.Name);
        TRDBitmap* image = io.GetRDBitmap();
        ASSERT_TRUE(image->Allocate(2, 1, rd8g));
        image->GetScanline(0)[0] = 0x40;
        image->GetScanline(0)[1] = 0x80;
        TMemoryStream mem;
        io.SaveToStream(&mem, c.ByEntry ? 1 : kTestType);
        EXPECT_FALSE(io.Aborting);
        EXPECT_EQ(image->GetPixelFormat(), rd24RGB);
        ASSERT_EQ(mem.GetSize(), 12 + 6);
        const auto* px = static_cast<const uint8_t*>(mem.GetMemory()) + 12;
        EXPECT_EQ(std::vector<uint8_t>(px, px + 6), (std::vector<uint8_t>{0x40, 0x40, 0x40, 0x80, 0x80, 0x80}));
    }
}

// ---- A view, and the window thread's queue the IO thread posts to ----

struct TPosted {
    HWND Window;
    UINT Msg;
    WPARAM wParam;
};
std::mutex gQueueLock;
std::vector<TPosted> gQueue;
bool FakePost(HWND Window, UINT Msg, WPARAM wParam, LPARAM) {
    std::lock_guard lock(gQueueLock);
    gQueue.push_back({Window, Msg, wParam});
    return true;
}

class FakeView : public TRDIOView {
public:
    TRDBitmap Image;
    std::vector<UINT> Handled; // messages as the window thread handled them
    std::vector<int> Progress;
    int Finishes = 0, Updates = 0, ImageChanges = 0;
    std::thread::id WindowThread = std::this_thread::get_id();
    bool OnWindowThread = true;
    TRDBitmapChangeEvent Listener;
    int32_t DpiX = 96, DpiY = 96;
    bool Allocated = false;

    // A view tells its listeners when it goes.
    ~FakeView() override {
        if (Listener) Listener(nullptr, true);
    }

    TComponent* GetViewComponent() override { return nullptr; }
    TRDBitmap* GetRDBitmap() override { return &Image; }
    int32_t AddBitmapChangeEvent(TRDBitmapChangeEvent Callback) override {
        Listener = std::move(Callback);
        return 7;
    }
    void RemoveBitmapChangeEvent(int32_t) override { Listener = nullptr; }
    void Update() override { ++Updates; }
    void ImageChange() override { ++ImageChanges; }
    bool HasParent() override { return true; }
    bool HandleAllocated() override { return Allocated; }
    HWND GetHandle() override {
        Allocated = true;
        return reinterpret_cast<HWND>(uintptr_t(0x4242));
    }
    TColor GetBackground() override { return 0x123456; }
    int32_t GetDPIX() override { return DpiX; }
    int32_t GetDPIY() override { return DpiY; }
    void SetDPI(int32_t X, int32_t Y) override {
        DpiX = X;
        DpiY = Y;
    }

    // What the view's window procedure does with the private messages.
    void Dispatch(const TPosted& m) {
        OnWindowThread = OnWindowThread && std::this_thread::get_id() == WindowThread;
        Handled.push_back(m.Msg);
        if (m.Msg == IOM_UPDATE) Update();
        if (m.Msg == IOM_PROGRESS) Progress.push_back(int(m.wParam));
        if (m.Msg == IOM_FINISHWORK) ++Finishes;
    }
};

TEST_F(ComponentTest, AttachesToAViewAndLetsGoOfIt) {
    FakeView view;
    view.Image.Allocate(5, 5, rd24RGB);
    io.SetAttachedRododUz(&view);
    EXPECT_EQ(io.GetRDBitmap(), &view.Image);
    EXPECT_FALSE(io.GetOwnsRDBitmap());
    EXPECT_EQ(io.GetBackground(), 0x123456);
    io.SetAttachedRododUz(nullptr);
    EXPECT_NE(io.GetRDBitmap(), &view.Image);
    EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
    EXPECT_EQ(view.Image.GetWidth(), 5); // the view's image is not freed

    // A view that goes away leaves no pointer into its image.
    io.SetAttachedRododUz(&view);
    view.Listener(nullptr, true);
    EXPECT_EQ(io.GetAttachedRododUz(), nullptr);
    EXPECT_NE(io.GetRDBitmap(), &view.Image);
    EXPECT_TRUE(io.GetOwnsRDBitmap());
}

TEST_F(ComponentTest, LoadIntoAViewUpdatesIt) {
    FakeView view;
    io.SetAttachedRododUz(&view);
    test::WriteFile(Path("v.tst"), Encode(2, 2, 0));
    io.LoadFromFile(test::Wide(Path("v.tst")));
    EXPECT_EQ(view.Image.GetWidth(), 2);
    EXPECT_EQ(view.Updates, 1);
    EXPECT_EQ(view.ImageChanges, 1);
    EXPECT_EQ(finishes, 1); // on the calling thread: direct events
}

TEST_F(ComponentTest, AsynchronousLoadPostsItsMessagesInOrder) {
    RDIOPostMessage = FakePost;
    gQueue.clear();
    FakeView view;
    io.SetAttachedRododUz(&view);
    io.AsyncMode = true;
    test::WriteFile(Path("big.tst"), Encode(4, 4, 3));

    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> readerOnOtherThread{false};
    auto caller = std::this_thread::get_id();
    gReadGate = [&] {
        readerOnOtherThread = std::this_thread::get_id() != caller;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
    };
    io.LoadFromFile(test::Wide(Path("big.tst")));
    EXPECT_TRUE(view.Image.IsEmpty()); // returned before the image changed
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    io.WaitThreads(false);
    EXPECT_TRUE(readerOnOtherThread);
    EXPECT_EQ(finishes, 0); // the component's events went to the view instead
    EXPECT_TRUE(progress.empty());

    std::vector<TPosted> posted;
    {
        std::lock_guard lock(gQueueLock);
        posted.swap(gQueue);
    }
    for (const auto& p : posted) {
        EXPECT_EQ(p.Window, reinterpret_cast<HWND>(uintptr_t(0x4242)));
        view.Dispatch(p);
    }
    std::vector<UINT> expected = {IOM_PROGRESS, IOM_PROGRESS, IOM_PROGRESS,  IOM_PROGRESS,
                                  IOM_UPDATE,   IOM_PROGRESS, IOM_FINISHWORK};
    EXPECT_EQ(view.Handled, expected);
    EXPECT_EQ(view.Progress, (std::vector<int>{25, 50, 75, 100, 100}));
    EXPECT_EQ(view.Finishes, 1);
    EXPECT_TRUE(view.OnWindowThread);
    EXPECT_EQ(view.Image.GetWidth(), 4);
    EXPECT_FALSE(io.Aborting);
    RDIOPostMessage = nullptr;
}

TEST_F(ComponentTest, AsynchronousFailureStillFinishes) {
    RDIOPostMessage = FakePost;
    gQueue.clear();
    FakeView view;
    io.SetAttachedRododUz(&view);
    io.AsyncMode = true;
    io.LoadFromFile(test::Wide(Path("missing.tst")));
    io.WaitThreads(false);
    EXPECT_TRUE(io.Aborting);
    std::lock_guard lock(gQueueLock);
    ASSERT_FALSE(gQueue.empty());
    EXPECT_EQ(gQueue.back().Msg, IOM_FINISHWORK);
    EXPECT_EQ(std::count_if(gQueue.begin(), gQueue.end(), [](auto& p) { return p.Msg == IOM_FINISHWORK; }), 1);
    RDIOPostMessage = nullptr;
}

TEST_F(ComponentTest, OwnImageWorksSynchronouslyInAsyncMode) {
    io.AsyncMode = true;
    test::WriteFile(Path("s.tst"), Encode(2, 3, 0));
    io.LoadFromFile(test::Wide(Path("s.tst")));
    EXPECT_EQ(io.GetRDBitmap()->GetHeight(), 3);
    EXPECT_EQ(finishes, 1);
}

TEST_F(ComponentTest, DestructorWaitsForItsThreads) {
    RDIOPostMessage = FakePost;
    FakeView view;
    std::atomic<bool> done{false};
    {
        TRododUzIO local(nullptr);
        local.SetAttachedRododUz(&view);
        local.AsyncMode = true;
        test::WriteFile(Path("w.tst"), Encode(1, 1, 0));
        gReadGate = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        };
        local.LoadFromFile(test::Wide(Path("w.tst")));
    }
    EXPECT_TRUE(done);
    RDIOPostMessage = nullptr;
    std::lock_guard lock(gQueueLock);
    gQueue.clear();
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST_F(ComponentTest, RawLoadsReachThePluginOnceTheBuiltInRowIsGone) {
    auto row = std::make_unique<TRDFileFormatInfo>();
    row->FileType = kTestType + 1;
    row->Extensions = "CRW;RAW";
    row->ReadRoutine = TestRead;
    RDFormatRegistryAdd(std::move(row));
    test::WriteFile(Path("shot.crw"), Encode(2, 1, 0));

    io.LoadFromFile(test::Wide(Path("shot.crw"))); // the built-in row has no reader here
    EXPECT_TRUE(io.Aborting);

    RDFormatRegistryRemove(20);
    io.LoadFromFile(test::Wide(Path("shot.crw")));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->FILETYPE, kTestType + 1);

    std::string bytes = Encode(3, 1, 0);
    TRDMemStream s(bytes.data(), int64_t(bytes.size()));
    io.LoadFromStreamEntry(&s, 20); // a RAW load by type goes to the row of "RAW"
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 3);
    EXPECT_EQ(io.Params->FILETYPE, kTestType + 1);

    // So does the file load by name, which keeps the file's name.
    io.LoadFromFileRAW(test::Wide(Path("shot.crw")));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2);
    EXPECT_EQ(io.Params->FILETYPE, kTestType + 1);
    EXPECT_EQ(io.Params->FILENAME, test::Wide(Path("shot.crw")));
}

TEST_F(ComponentTest, EntryThatDoesNotAbortBeforeOpening) {
    TRDIOEntry e;
    e.Read = TestRead;
    e.AbortBeforeOpen = false;
    RDIORegisterEntry(4, e);
    io.Aborting = false;
    EXPECT_THROW(io.LoadFromFile(test::Wide(Path("missing.pcx"))), EStreamError);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(finishes, 1);
}

class ComponentView : public TComponent, public FakeView {
public:
    ComponentView() : TComponent(nullptr) {}
    TComponent* GetViewComponent() override { return this; }
};

TEST_F(ComponentTest, FreedViewComponentDetaches) {
    auto* view = new ComponentView();
    view->Image.Allocate(2, 2, rd24RGB);
    io.SetAttachedRododUz(view);
    view->Listener = nullptr; // only the component notification tells
    delete view;
    EXPECT_EQ(io.GetAttachedRododUz(), nullptr);
    EXPECT_TRUE(io.GetOwnsRDBitmap());
    EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
}

TEST_F(ComponentTest, UnreachableURLAborts) {
    io.LoadFromFile(L"HTTP://127.0.0.1:1/none.tst");
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 1);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST_F(ComponentTest, AutoLoadTrustsTheContent) {
    test::WriteFile(Path("named.dat"), Encode(2, 2, 1));
    io.LoadFromFileAuto(test::Wide(Path("named.dat")));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params->FILETYPE, kTestType);
    EXPECT_EQ(finishes, 1);
    io.LoadFromFile(test::Wide(Path("named.dat"))); // by name: no row for .dat
    EXPECT_TRUE(io.Aborting);
    io.Aborting = false;
    io.LoadFromFileFormat(test::Wide(Path("named.dat")), 12345);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 2);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST_F(ComponentTest, FilesCarryNoStreamHeader) {
    RegisterEntry(1, "TIFF");
    io.StreamHeaders = true;
    io.GetRDBitmap()->Allocate(2, 2, rd24RGB);
    io.SaveToFile(test::Wide(Path("plain.tif")));
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(test::ReadFile(Path("plain.tif")).substr(0, 4), "TSTF");
    io.GetRDBitmap()->FreeImage(true);
    io.LoadFromFile(test::Wide(Path("plain.tif")));
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2);
    EXPECT_EQ(io.Params->FILENAME, test::Wide(Path("plain.tif")));
    EXPECT_EQ(io.Params->FILETYPE, 1);
}

} // namespace
} // namespace tess
