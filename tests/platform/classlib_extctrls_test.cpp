#include "platform/classlib/extctrls.h"

#include "platform/classlib/graphics.h"
#include "platform/sys/lists.h"
#include "tests/platform/classlib_fixture.h"

#include <string>
#include <vector>

using namespace tess;

namespace {

class ExtCtrlsTest : public test::ControlsTest {};

TEST_F(ExtCtrlsTest, RadioGroupItemIndexAndButtonsFollowEachOther) {
    TForm* f = ShownForm();
    auto* g = new TRadioGroup(f);
    g->SetBounds(10, 10, 200, 100);
    g->SetParent(f);
    int clicks = 0;
    g->OnClick = [&](TObject*) { ++clicks; };
    g->GetItems()->Add("One");
    g->GetItems()->Add("Two");
    g->GetItems()->Add("Three");
    ASSERT_EQ(g->ButtonCount(), 3);
    EXPECT_EQ(g->GetButton(1)->GetCaption(), "Two");
    EXPECT_EQ(g->GetItemIndex(), -1);

    struct Case {
        int set, expect, clicks;
    } cases[] = {{1, 1, 1}, {1, 1, 1}, {7, 2, 2}, {-5, -1, 2}, {0, 0, 3}};
    for (auto c : cases) {
        g->SetItemIndex(c.set);
        EXPECT_EQ(g->GetItemIndex(), c.expect) << c.set;
        EXPECT_EQ(clicks, c.clicks) << c.set;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g->GetButton(i)->GetChecked(), i == c.expect) << c.set << " " << i;
    }
    // A click on a button sets ItemIndex and runs the group's OnClick.
    InjectClick(g->GetButton(2)->GetHandle(), 5, 5);
    Application->ProcessMessages();
    EXPECT_EQ(g->GetItemIndex(), 2);
    EXPECT_EQ(clicks, 4);
    // Removing the checked line takes the index back within the lines.
    g->GetItems()->Delete(2);
    EXPECT_EQ(g->ButtonCount(), 2);
    EXPECT_EQ(g->GetItemIndex(), 1);
    EXPECT_TRUE(g->GetButton(1)->GetChecked());
}

TEST_F(ExtCtrlsTest, ArrowKeysInARadioGroupMoveItsIndex) {
    TForm* f = ShownForm();
    auto* g = new TRadioGroup(f);
    g->SetBounds(10, 10, 200, 100);
    g->SetParent(f);
    for (const char* s : {"a", "b", "c"}) g->GetItems()->Add(s);
    g->SetItemIndex(0);
    int clicks = 0;
    g->OnClick = [&](TObject*) { ++clicks; };
    g->GetButton(0)->SetFocus();
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(g->GetItemIndex(), 2);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(g->GetButton(2)->Focused());
}

TEST_F(ExtCtrlsTest, RadioGroupLoadingKeepsTheStoredIndexAndColumnsLayOut) {
    TForm* f = ShownForm();
    auto* g = new TRadioGroup(f);
    int clicks = 0;
    g->OnClick = [&](TObject*) { ++clicks; };
    g->BeginLoading();
    g->SetBounds(10, 10, 210, 100);
    g->SetParent(f);
    g->SetItemIndex(3);
    for (const char* s : {"a", "b", "c", "d"}) g->GetItems()->Add(s);
    g->SetColumns(2);
    g->EndLoading();
    EXPECT_EQ(g->GetItemIndex(), 3);
    EXPECT_TRUE(g->GetButton(3)->GetChecked());
    EXPECT_EQ(clicks, 0);
    // Two columns of two: filled top to bottom, (210 - 10) / 2 wide.
    EXPECT_EQ(g->GetButton(0)->GetLeft(), 8);
    EXPECT_EQ(g->GetButton(1)->GetLeft(), 8);
    EXPECT_EQ(g->GetButton(2)->GetLeft(), 108);
    EXPECT_EQ(g->GetButton(2)->GetWidth(), 100);
    EXPECT_GT(g->GetButton(1)->GetTop(), g->GetButton(0)->GetTop());
    EXPECT_EQ(g->GetButton(2)->GetTop(), g->GetButton(0)->GetTop());
    g->SetColumns(0);
    EXPECT_EQ(g->GetColumns(), 1);
    g->SetColumns(40);
    EXPECT_EQ(g->GetColumns(), 16);
}

TEST_F(ExtCtrlsTest, ImageDestinationRectangles) {
    TForm* f = ShownForm();
    auto* img = new TImage(f);
    img->SetBounds(0, 0, 100, 50);
    img->SetParent(f);
    struct Case {
        int w, h;
        bool center, proportional, stretch;
        TRect expect;
    } cases[] = {
        {40, 20, false, false, false, {0, 0, 40, 20}},
        {40, 20, true, false, false, {30, 15, 70, 35}},
        {40, 20, false, false, true, {0, 0, 100, 50}},
        {40, 20, false, true, false, {0, 0, 40, 20}},    // small pictures are not enlarged
        {40, 10, false, true, true, {0, 0, 100, 25}},    // stretched keeping the shape
        {400, 100, true, true, false, {0, 12, 100, 37}}, // shrunk, then centred
        {100, 200, true, true, false, {37, 0, 62, 50}},  // tall: height first
        {300, 300, false, false, false, {0, 0, 300, 300}},
    };
    for (const auto& c : cases) {
        TBitmap b;
        b.SetSize(c.w, c.h);
        img->GetPicture()->SetGraphic(&b);
        img->SetCenter(c.center);
        img->SetProportional(c.proportional);
        img->SetStretch(c.stretch);
        TRect r = img->DestRect();
        EXPECT_EQ(r.left, c.expect.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.expect.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.expect.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.expect.bottom) << c.w << "x" << c.h;
    }
}

TEST_F(ExtCtrlsTest, ImageCanvasDrawsIntoItsBitmapAndAutoSizeFollows) {
    TForm* f = ShownForm();
    f->SetColor(clWhite);
    auto* img = new TImage(f);
    img->SetBounds(20, 20, 30, 20);
    img->SetParent(f);
    TCanvas* c = img->GetCanvas();
    ASSERT_NE(img->GetPicture()->GetBitmap(), nullptr);
    EXPECT_EQ(img->GetPicture()->GetWidth(), 30);
    c->GetBrush()->SetColor(clRed);
    c->FillRect({0, 0, 30, 20});
    f->Repaint();
    HDC dc = GetDC(f->GetHandle());
    EXPECT_EQ(GetPixel(dc, 25, 25), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 55, 25), RGB(255, 255, 255));
    ReleaseDC(f->GetHandle(), dc);

    img->SetAutoSize(true);
    img->GetPicture()->GetBitmap()->SetSize(64, 48);
    EXPECT_EQ(img->GetWidth(), 64);
    EXPECT_EQ(img->GetHeight(), 48);

    TIcon icon;
    img->GetPicture()->SetGraphic(&icon);
    EXPECT_THROW(img->GetCanvas(), EInvalidOperation);
}

class SplitterTest : public test::ControlsTest {
protected:
    // A panel on the left, the splitter beside it, and a panel filling the rest.
    void Build(TAlign Side) {
        f = ShownForm(400, 200);
        left = new TPanel(f);
        left->SetAlign(Side);
        if (Side == TAlign::alLeft) left->SetWidth(100);
        else left->SetHeight(60);
        left->SetParent(f);
        sp = new TSplitter(f);
        sp->SetAlign(Side);
        if (Side == TAlign::alLeft) sp->SetLeft(150);
        else sp->SetBounds(0, 120, 400, 3);
        sp->SetParent(f);
        rest = new TPanel(f);
        rest->SetAlign(TAlign::alClient);
        rest->SetParent(f);
        sp->OnMoved = [this](TObject*) { ++moved; };
    }
    TForm* f = nullptr;
    TPanel *left = nullptr, *rest = nullptr;
    TSplitter* sp = nullptr;
    int moved = 0;
};

TEST_F(SplitterTest, DragResizesTheNeighbourWithinMinSize) {
    Build(TAlign::alLeft);
    ASSERT_EQ(sp->GetLeft(), 100);
    sp->AutoSnap = false;
    sp->ResizeStyle = TResizeStyle::rsUpdate;
    struct Case {
        int to, width;
    } cases[] = {{181, 180}, {5, 30}, {399, 400 - 30 - 3}};
    for (auto c : cases) {
        int from = sp->GetLeft() + 1;
        Drag(f, {from, 50}, {c.to, 50});
        EXPECT_EQ(left->GetWidth(), c.width) << c.to;
        EXPECT_EQ(sp->GetLeft(), c.width) << c.to;
    }
    // Live resizing reports each step (two moves per drag here).
    EXPECT_EQ(moved, 6);
    // A press and release in place moves nothing.
    Drag(f, {sp->GetLeft() + 1, 50}, {sp->GetLeft() + 1, 50});
    EXPECT_EQ(moved, 6);
}

TEST_F(SplitterTest, RightAlignedSplitterGrowsItsNeighbourLeftward) {
    f = ShownForm(400, 200);
    auto* right = new TPanel(f);
    right->SetAlign(TAlign::alRight);
    right->SetWidth(100);
    right->SetParent(f);
    sp = new TSplitter(f);
    sp->SetAlign(TAlign::alRight);
    sp->SetLeft(10);
    sp->SetParent(f);
    ASSERT_EQ(sp->GetLeft(), 297);
    EXPECT_EQ(sp->GetCursor(), crHSplit);
    sp->ResizeStyle = TResizeStyle::rsUpdate;
    Drag(f, {298, 50}, {248, 50});
    EXPECT_EQ(right->GetWidth(), 150);
    EXPECT_EQ(right->GetLeft(), 250);
    EXPECT_EQ(sp->GetLeft(), 247);
}

TEST_F(SplitterTest, LineStyleResizesOnReleaseAndCanResizeMayVeto) {
    Build(TAlign::alTop);
    ASSERT_EQ(sp->GetTop(), 60);
    ASSERT_EQ(sp->GetCursor(), crVSplit);
    sp->ResizeStyle = TResizeStyle::rsLine;
    int asked = 0;
    sp->OnCanResize = [&](TObject*, int& NewSize, bool& Accept) {
        ++asked;
        Accept = NewSize <= 120;
    };
    Drag(f, {50, 61}, {50, 101});
    EXPECT_EQ(left->GetHeight(), 100);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(moved, 1) << "the line style resizes once, on release";
    // The handler refuses anything past 120: the last accepted size stays.
    Drag(f, {50, 101}, {50, 181});
    EXPECT_LE(left->GetHeight(), 120);
    // Below MinSize with AutoSnap the neighbour vanishes.
    sp->OnCanResize = nullptr;
    Drag(f, {50, sp->GetTop() + 1}, {50, 10});
    EXPECT_EQ(left->GetHeight(), 0);
}

TEST_F(ExtCtrlsTest, BevelLinesUseTheShadowAndHighlightColours) {
    TForm* f = ShownForm();
    auto* b = new TBevel(f);
    b->SetBounds(10, 10, 50, 20);
    b->SetShape(TBevelShape::bsTopLine);
    b->SetParent(f);
    f->Repaint();
    HDC dc = GetDC(f->GetHandle());
    EXPECT_EQ(GetPixel(dc, 20, 10), ColorToRGB(clBtnShadow));
    EXPECT_EQ(GetPixel(dc, 20, 11), ColorToRGB(clBtnHighlight));
    ReleaseDC(f->GetHandle(), dc);
    b->SetStyle(TBevelStyle::bsRaised);
    f->Repaint();
    dc = GetDC(f->GetHandle());
    EXPECT_EQ(GetPixel(dc, 20, 10), ColorToRGB(clBtnHighlight));
    ReleaseDC(f->GetHandle(), dc);
}

} // namespace
