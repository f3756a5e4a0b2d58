// The picture loader stand-in and the raw data resources.

#include "platform/classlib/dataresources.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/olepicture.h"
#include "platform/sys/stream.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// A 40 x 20 BMP: red top half, blue bottom half.
void TwoToneBmp(TMemoryStream& s) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(40, 20);
    b.GetCanvas()->GetBrush()->SetColor(clRed);
    b.GetCanvas()->FillRect(Rect(0, 0, 40, 10));
    b.GetCanvas()->GetBrush()->SetColor(clBlue);
    b.GetCanvas()->FillRect(Rect(0, 10, 40, 20));
    b.SaveToStream(&s);
    s.SetPosition(0);
}

TEST(OlePicture, HimetricSizeAndUprightRendering) {
    TMemoryStream s;
    TwoToneBmp(s);
    std::unique_ptr<IPicture> pic;
    ASSERT_EQ(OleLoadPicture(&s, LONG(s.GetSize()), false, pic), S_OK);
    ASSERT_TRUE(pic);
    LONG w = 0, h = 0;
    pic->get_Width(&w);
    pic->get_Height(&h);
    EXPECT_EQ(w, (40 * 2540 + 48) / 96);
    EXPECT_EQ(h, (20 * 2540 + 48) / 96);
    EXPECT_EQ(HimetricToPixels(w), 40);
    EXPECT_EQ(pic->get_Width(nullptr), E_POINTER);

    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(100, 60);
    HDC dc = target.GetCanvas()->GetHandle();
    struct Case {
        const char* Name;
        LONG Y, CY, YSrc, CYSrc;
    } cases[] = {
        {"bottom-up destination", 30, -20, 0, h},
        {"bottom-up source", 10, 20, h, -h},
        {"plain", 10, 20, 0, h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        target.GetCanvas()->GetBrush()->SetColor(clWhite);
        target.GetCanvas()->FillRect(Rect(0, 0, 100, 60));
        ASSERT_EQ(pic->Render(dc, 10, c.Y, 40, c.CY, 0, c.YSrc, w, c.CYSrc, nullptr), S_OK);
        EXPECT_EQ(uint32_t(target.GetCanvas()->GetPixels(30, 12)), uint32_t(clRed)) << "red stays on top";
        EXPECT_EQ(uint32_t(target.GetCanvas()->GetPixels(30, 27)), uint32_t(clBlue));
        EXPECT_EQ(uint32_t(target.GetCanvas()->GetPixels(30, 5)), 0xFFFFFFu);
    }
}

TEST(OlePicture, FailureIsToldApartFromNoPicture) {
    std::unique_ptr<IPicture> pic;
    TMemoryStream empty;
    EXPECT_EQ(OleLoadPicture(&empty, 0, false, pic), S_OK);
    EXPECT_FALSE(pic) << "nothing to decode: success without a picture";
    TMemoryStream junk;
    junk.Write("not a picture at all", 20);
    junk.SetPosition(0);
    EXPECT_EQ(OleLoadPicture(&junk, 20, false, pic), CTL_E_INVALIDPICTURE);
    EXPECT_FALSE(pic);
    EXPECT_EQ(OleLoadPicture(nullptr, 0, false, pic), E_POINTER);
    // Truncations of a good file fail cleanly.
    TMemoryStream good;
    TwoToneBmp(good);
    for (int64_t n : {int64_t(1), int64_t(14), int64_t(54), good.GetSize() - 1}) {
        SCOPED_TRACE(n);
        TMemoryStream cut;
        cut.Write(good.GetMemory(), n);
        cut.SetPosition(0);
        HRESULT r = OleLoadPicture(&cut, LONG(n), false, pic);
        EXPECT_TRUE(FAILED(r) || pic);
    }
}

TEST(DataResources, FoundByNameWithoutRegardToCase) {
    RegisterDataResource("Logo", {1, 2, 3});
    EXPECT_TRUE(FindDataResource(nullptr, "LOGO"));
    TMemoryStream s;
    ASSERT_TRUE(LoadDataResource(nullptr, "logo", &s));
    EXPECT_EQ(s.GetSize(), 3);
    EXPECT_FALSE(LoadDataResource(nullptr, "other", &s));
    EXPECT_EQ(s.GetSize(), 3) << "nothing written for a missing resource";
    EXPECT_FALSE(LoadDataResource(nullptr, "logo", nullptr));
    UnregisterDataResource("LOGO");
    EXPECT_FALSE(FindDataResource(nullptr, "Logo"));
}

} // namespace
} // namespace tess
