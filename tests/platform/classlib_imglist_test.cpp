// Image lists: adding strips, masks, drawing normal and greyed, change links.

#include "platform/classlib/imglist.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

std::unique_ptr<TBitmap> Strip() {
    // Two 4x4 cells on fuchsia: the first holds a black dot, the second a red one.
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(8, 4);
    b->GetCanvas()->GetBrush()->SetColor(clFuchsia);
    b->GetCanvas()->FillRect(Rect(0, 0, 8, 4));
    b->GetCanvas()->SetPixels(1, 1, clBlack);
    b->GetCanvas()->SetPixels(5, 1, clRed);
    return b;
}

std::unique_ptr<TBitmap> Target() {
    auto t = std::make_unique<TBitmap>();
    t->SetPixelFormat(pf24bit);
    t->SetSize(10, 10);
    return t;
}

TEST(CanvasImageList, AddMaskedSplitsTheStripAndDrawsTransparently) {
    TImageList list(4, 4);
    TChangeLink link;
    int changes = 0;
    link.OnChange = [&](TObject*) { ++changes; };
    list.RegisterChanges(&link);
    auto strip = Strip();
    EXPECT_EQ(list.AddMasked(strip.get(), clDefault), 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(changes, 1);
    auto t = Target();
    list.Draw(t->GetCanvas(), 2, 2, 1);
    EXPECT_EQ(t->GetCanvas()->GetPixels(3, 3), clRed);
    EXPECT_EQ(t->GetCanvas()->GetPixels(2, 2), clWhite); // fuchsia stays out
    list.Draw(t->GetCanvas(), 2, 2, 5);                  // out of range: nothing
    TBitmap one;
    list.GetBitmap(0, &one);
    EXPECT_EQ(one.GetWidth(), 4);
    EXPECT_EQ(one.GetCanvas()->GetPixels(1, 1), clBlack);
    list.Delete(0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_THROW(list.Delete(3), EInvalidGraphicOperation);
    list.UnRegisterChanges(&link);
    list.Clear();
    EXPECT_EQ(changes, 2);
}

TEST(CanvasImageList, DisabledImagesAreGreyedAndMasksWork) {
    TImageList list(4, 4);
    auto strip = Strip();
    TBitmap mask;
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(8, 4); // white: all transparent
    mask.GetCanvas()->SetPixels(1, 1, clBlack);
    list.Add(strip.get(), &mask);
    auto t = Target();
    list.Draw(t->GetCanvas(), 0, 0, 0, false);
    EXPECT_EQ(t->GetCanvas()->GetPixels(1, 1), ColorToRGB(clBtnShadow));
    EXPECT_EQ(t->GetCanvas()->GetPixels(2, 2), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(t->GetCanvas()->GetPixels(0, 0), clWhite);
    // The list goes before its link: the link forgets it.
    auto* l = new TImageList(4, 4);
    TChangeLink link;
    l->RegisterChanges(&link);
    delete l;
    EXPECT_EQ(link.Sender, nullptr);
}

} // namespace
} // namespace tess
