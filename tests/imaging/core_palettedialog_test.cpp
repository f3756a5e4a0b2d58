#include "imaging/core/palettedialog.h"

#include "platform/window/messages.h"
#include "tests/platform/classlib_fixture.h"

#include <vector>

using namespace tess;

namespace {

class PaletteDialogTest : public test::ControlsTest {
protected:
    std::vector<TRGB> Palette(int N) {
        std::vector<TRGB> p(static_cast<size_t>(N));
        for (int i = 0; i < N; ++i) p[size_t(i)] = TRGB{uint8_t(i), uint8_t(255 - i), 7};
        return p;
    }
};

TEST_F(PaletteDialogTest, MouseHighlightsCellsInsideThePaletteOnly) {
    std::vector<TRGB> pal = Palette(40);
    TRododUzPaletteDialog d(nullptr);
    d.SetPalette(pal.data(), 40);
    d.FormClick(&d);
    EXPECT_EQ(d.ModalResult, mrNone) << "nothing highlighted yet: nothing chosen";
    d.FormMouseMove(&d, 0, 16 * 5 + 3, 16 + 3); // row 1, column 5
    EXPECT_EQ(d.SelectedIndex, 37);
    d.FormMouseMove(&d, 0, 16 * 20 + 3, 16 + 3); // index 52: beyond the palette
    EXPECT_EQ(d.SelectedIndex, 37);
    d.FormMouseMove(&d, 0, 515, 3); // right of the 32nd cell: no wrap into the next row
    EXPECT_EQ(d.SelectedIndex, 37);
    d.FormClick(&d);
    EXPECT_EQ(d.ModalResult, mrOk);
    EXPECT_EQ(d.SelectedColor, TColor(7 | (218 << 8) | (37 << 16)));
}

TEST_F(PaletteDialogTest, EscapeCancelsAndKeepsTheColour) {
    std::vector<TRGB> pal = Palette(256);
    TRododUzPaletteDialog d(nullptr);
    d.SetPalette(pal.data(), 256);
    d.SelectedColor = 0x123456;
    d.OnShow = [](TObject*) {
        InjectKey(VK_ESCAPE, true, U'\x1b');
        InjectKey(VK_ESCAPE, false);
    };
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.SelectedColor, 0x123456);
    EXPECT_EQ(d.GetCaption(), "Palette");
}

TEST_F(PaletteDialogTest, AClickOnAHighlightedCellChooses) {
    std::vector<TRGB> pal = Palette(256);
    TRododUzPaletteDialog d(nullptr);
    d.SetPalette(pal.data(), 256);
    d.OnShow = [&](TObject*) {
        d.FormMouseMove(&d, 0, 16 * 3 + 5, 5);
        InjectClick(d.GetHandle(), 16 * 3 + 5, 5);
    };
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.SelectedColor, TColor(7 | (252 << 8) | (3 << 16)));
}

} // namespace
