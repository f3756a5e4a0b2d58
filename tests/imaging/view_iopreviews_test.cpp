#include "imaging/view/iopreviews.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/core/palettedialog.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/view/iopreviewsmaps.h"
#include "imaging/view/rododuzview.h"
#include "imaging/view/viewcursors.h"
#include "platform/classlib/colordialogs.h"
#include "platform/classlib/comboboxes.h"
#include "platform/classlib/comctrls.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/pagectrls.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/windowtest.h"
#include "tests/platform/classlib_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>

using namespace tess;

namespace {

class PreviewsDialogTest : public test::ControlsTest {
protected:
    void SetUp() override {
        test::ControlsTest::SetUp();
        RDInitialize();
        std::mt19937 rng(4);
        ASSERT_TRUE(image.Allocate(100, 100, rd24RGB));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) image.SetPixel24(x, y, TRGB{uint8_t(x * 2), uint8_t(y * 2), uint8_t(rng())});
    }
    void TearDown() override {
        dialog.reset();
        RDFinalize();
        test::ControlsTest::TearDown();
    }
    // A dialog over the image for the parameters' file type, activated.
    TfIOPreviews* Open(int FileType, uint16_t Pages, bool Simplified = false) {
        params.FILETYPE = FileType;
        dialog = std::make_unique<TfIOPreviews>(nullptr);
        dialog->Params = &params;
        dialog->Simplified = Simplified;
        dialog->RododUz1->Assign(&image);
        EXPECT_TRUE(dialog->SetPages(Pages));
        dialog->Show();
        dialog->FormActivate(dialog.get());
        return dialog.get();
    }
    // Whether C sits on Page, directly or inside a group.
    static bool Within(TControl* C, TWinControl* Page) {
        for (TWinControl* p = C->GetParent(); p; p = p->GetParent())
            if (p == Page) return true;
        return false;
    }
    // Whether C and every parent up to its page are visible.
    static bool Shown(TControl* C) {
        for (; C && !dynamic_cast<TTabSheet*>(C); C = C->GetParent())
            if (!C->GetVisible()) return false;
        return true;
    }
    static std::vector<std::string> Items(TComboBox* C) {
        std::vector<std::string> r;
        for (int i = 0; i < C->GetItems()->GetCount(); ++i) r.push_back(C->GetItems()->Get(i));
        return r;
    }

    // The component's image after the dialog: the same pixels as the test image.
    bool Untouched(TRDBitmap* B) {
        if (B->GetWidth() != image.GetWidth() || B->GetHeight() != image.GetHeight() ||
            B->GetPixelFormat() != image.GetPixelFormat())
            return false;
        for (int y = 0; y < B->GetHeight(); ++y)
            if (std::memcmp(B->GetScanline(y), image.GetScanline(y), size_t(B->GetWidth()) * 3) != 0) return false;
        return true;
    }

    TRDBitmap image;
    TIOParamsVals params{nullptr};
    std::unique_ptr<TfIOPreviews> dialog;
};

TEST_F(PreviewsDialogTest, PagesFollowTheSetAndTheFileType) {
    params.FILETYPE = 20;
    TfIOPreviews nothing(nullptr);
    nothing.Params = &params;
    EXPECT_FALSE(nothing.SetPages(ioppCurrentType)) << "a camera RAW file has no page";

    TfIOPreviews* d = Open(3, ioppAll);
    for (TTabSheet* t : {d->TabSheetJPEG1, d->TabSheetTIFF1, d->TabSheetGIF1, d->TabSheetBMP1, d->TabSheetPCX1,
                         d->TabSheetPNG1, d->TabSheetTGA1, d->TabSheetJ20001})
        EXPECT_TRUE(t->GetTabVisible()) << t->GetName();
    for (TTabSheet* t : {d->TabSheetJPEG2, d->TabSheetTIFF2, d->TabSheetGIF2})
        EXPECT_FALSE(t->GetTabVisible()) << t->GetName();
    EXPECT_EQ(d->PageControl1->GetActivePage(), d->TabSheetJPEG1);
    EXPECT_EQ(d->OriginalSize[0]->GetCaption(), "30000 bytes");

    Open(1, ioppCurrentType, true);
    EXPECT_EQ(dialog->PageControl1->GetActivePage(), dialog->TabSheetTIFF2);
    EXPECT_FALSE(dialog->TabSheetJPEG2->GetTabVisible());
    // The simplified layout hides what does not change the encoded file.
    EXPECT_FALSE(Shown(dialog->Panel1));
    EXPECT_FALSE(Shown(dialog->ComboBox11));
    EXPECT_FALSE(Shown(dialog->ComboBox15));
    EXPECT_TRUE(Shown(dialog->ComboBox10));
}

TEST_F(PreviewsDialogTest, TIFFCompressionListOffersLZWOnlyWithItsEncoder) {
    auto saved = RDLZWTIFFEncoder;
    params.TIFF_COMPRESSION = 5;
    RDLZWTIFFEncoder = nullptr;
    Open(1, ioppAll);
    EXPECT_EQ(Items(dialog->ComboBox2).size(), 8u);
    EXPECT_EQ(dialog->ComboBox2->GetItemIndex(), 0) << "LZW without its encoder shows as uncompressed";
    RDLZWTIFFEncoder = saved;
    ASSERT_NE(saved, nullptr);
    Open(1, ioppAll);
    EXPECT_EQ(Items(dialog->ComboBox2), (std::vector<std::string>{"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D",
                                                                  "G4FAX", "LZW", "JPEG", "PACKBITS", "ZIP"}));
    EXPECT_EQ(dialog->ComboBox2->GetItemIndex(), 5);
}

TEST_F(PreviewsDialogTest, FullTIFFPageKeepsPhotometricAndColoursTogether) {
    params.TIFF_PHOTOMETINTEPRET = 2;
    TfIOPreviews* d = Open(1, ioppAll);
    EXPECT_EQ(d->ComboBox4->GetItemIndex(), 4) << "RGB shows 16M";
    d->ComboBox4->SetItemIndex(0); // B/W
    d->ComboBox2Click(d->ComboBox4);
    EXPECT_EQ(d->ComboBox3->GetItemIndex(), 1) << "black is zero";
    d->Button1Click(d);
    EXPECT_EQ(params.SAMPLESPERPIXEL, 1);
    EXPECT_EQ(params.BITSPERSAMPLE, 1);
    EXPECT_EQ(params.TIFF_PHOTOMETINTEPRET, 1);
    d->ComboBox3->SetItemIndex(5); // CMYK
    d->ComboBox2Click(d->ComboBox3);
    d->Edit4->SetText("Survey");
    d->Button1Click(d);
    EXPECT_EQ(params.SAMPLESPERPIXEL, 4);
    EXPECT_EQ(params.BITSPERSAMPLE, 8);
    EXPECT_EQ(params.TIFF_DOCUMENTNAME, "Survey");
    EXPECT_EQ(params.FILETYPE, 1);
}

TEST_F(PreviewsDialogTest, SimplifiedTIFFPageTiesCompressionToColours) {
    TfIOPreviews* d = Open(1, ioppAll, true);
    d->ComboBox16->SetItemIndex(4); // G4FAX
    d->ComboBox16Change(d->ComboBox16);
    EXPECT_EQ(d->ComboBox17->GetItemIndex(), 0);
    d->Button1Click(d);
    EXPECT_EQ(params.TIFF_COMPRESSION, 4);
    EXPECT_EQ(params.TIFF_PHOTOMETINTEPRET, 1);
    d->ComboBox17->SetItemIndex(1); // 16 colours: no fax compression for them
    d->ComboBox16Change(d->ComboBox17);
    EXPECT_EQ(d->ComboBox16->GetItemIndex(), 0);
    d->Button1Click(d);
    EXPECT_EQ(params.TIFF_COMPRESSION, 0);
    EXPECT_EQ(params.BITSPERSAMPLE, 4);
}

TEST_F(PreviewsDialogTest, JPEGQualityPreviewAndWhatReachesTheCaller) {
    params.JPEG_QUALITY = 80;
    TfIOPreviews* d = Open(3, ioppAll);
    d->Edit22->SetText("abc"); // not a number: 50
    EXPECT_EQ(d->TrackBar13->GetPosition(), 50);
    EXPECT_EQ(params.JPEG_QUALITY, 80) << "nothing reaches the caller before OK or Apply";
    EXPECT_TRUE(d->Button4->GetEnabled());
    d->Button4Click(d); // Apply
    EXPECT_EQ(params.JPEG_QUALITY, 50);
    EXPECT_FALSE(d->Button4->GetEnabled());
    d->TrackBar13->SetPosition(30);
    EXPECT_EQ(d->Edit22->GetText(), "30");
    EXPECT_EQ(params.JPEG_QUALITY, 50) << "a change after Apply stays in the dialog";

    d->chkLockPreview->SetChecked(true); // runs the preview
    EXPECT_FALSE(d->Button3->GetEnabled());
    const std::string size = d->CompressedSize[0]->GetCaption();
    ASSERT_GT(size.size(), 6u);
    EXPECT_EQ(size.substr(size.size() - 6), " bytes");
    EXPECT_GT(std::stoi(size), 100);
    EXPECT_LT(std::stoi(size), 30000);
    EXPECT_EQ(d->RododUz2->GetRDBitmap()->GetWidth(), 100) << "the decoded result";
    EXPECT_EQ(d->RododUz2->GetZoomX(), d->RododUz1->GetZoomX());
    d->Button1Click(d);
    EXPECT_EQ(params.JPEG_QUALITY, 30);
    EXPECT_EQ(params.FILETYPE, 3);
}

TEST_F(PreviewsDialogTest, ColourChoicesReduceTheResult) {
    TfIOPreviews* d = Open(8, ioppAll);
    ASSERT_EQ(d->PageControl1->GetActivePage(), d->TabSheetPNG1);
    d->ComboBox10->SetItemIndex(1); // 256 colours
    d->ComboBox10Change(d->ComboBox10);
    d->Button3Click(d);
    TRDBitmap copy; // in 24 bits, whatever the reduction left
    copy.Assign(d->RododUz2->GetRDBitmap());
    if (copy.GetPixelFormat() != rd24RGB) copy.SetPixelFormat(rd24RGB);
    TRDBitmap* result = &copy;
    std::set<uint32_t> colours;
    for (int y = 0; y < result->GetHeight(); ++y)
        for (int x = 0; x < result->GetWidth(); ++x) {
            TRGB c = result->GetPixel24(x, y);
            colours.insert(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
        }
    EXPECT_LE(colours.size(), 256u);
    EXPECT_GT(colours.size(), 16u);
    EXPECT_EQ(d->RododUz2->GetIO()->Params->ColorMap.size(), 256u);
    d->Button1Click(d);
    EXPECT_EQ(params.BITSPERSAMPLE, 8);
    EXPECT_EQ(params.SAMPLESPERPIXEL, 1);

    // BMP: the 32-bit choice stays distinct from the 24-bit one.
    d->PageControl1->SetActivePage(d->TabSheetBMP1);
    d->PageControl1Change(d->PageControl1);
    d->ComboBox7->SetItemIndex(4);
    d->ComboBox6Change(d->ComboBox7);
    d->Button1Click(d);
    EXPECT_EQ(params.SAMPLESPERPIXEL, 4);
    EXPECT_EQ(params.FILETYPE, 5);
}

TEST_F(PreviewsDialogTest, GIFPCXAndJPEG2000PagesWriteTheirValues) {
    TfIOPreviews* d = Open(2, ioppAll);
    ASSERT_EQ(d->PageControl1->GetActivePage(), d->TabSheetGIF1);
    d->ComboBox5->SetItemIndex(4); // "32"
    d->CheckBox4->SetChecked(true);
    EXPECT_TRUE(d->Panel3->GetEnabled()) << "the transparent colour can be picked";
    d->Edit12->SetText("25");
    d->Button1Click(d);
    EXPECT_EQ(params.BITSPERSAMPLE, 5);
    EXPECT_TRUE(params.GIF_TRANSPARENT);
    EXPECT_EQ(params.GIF_DELAYTIME, 25);
    EXPECT_EQ(params.FILETYPE, 2);

    d->PageControl1->SetActivePage(d->TabSheetPCX1);
    d->PageControl1Change(d->PageControl1);
    d->ComboBox9->SetItemIndex(1); // 16 colours
    d->ComboBox8Change(d->ComboBox9);
    d->Button3Click(d);
    TRDBitmap copy; // in 24 bits, whatever the reduction left
    copy.Assign(d->RododUz2->GetRDBitmap());
    if (copy.GetPixelFormat() != rd24RGB) copy.SetPixelFormat(rd24RGB);
    TRDBitmap* result = &copy;
    std::set<uint32_t> colours;
    for (int y = 0; y < result->GetHeight(); ++y)
        for (int x = 0; x < result->GetWidth(); ++x) {
            TRGB c = result->GetPixel24(x, y);
            colours.insert(uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B);
        }
    EXPECT_LE(colours.size(), 16u);
    d->Button1Click(d);
    EXPECT_EQ(params.BITSPERSAMPLE, 4);
    EXPECT_EQ(params.FILETYPE, 4);

    d->PageControl1->SetActivePage(d->TabSheetJ20001);
    d->PageControl1Change(d->PageControl1);
    d->Edit15->SetText("250");
    EXPECT_EQ(d->TrackBar1->GetPosition(), 250);
    d->Button1Click(d);
    EXPECT_DOUBLE_EQ(params.J2000_RATE, 0.25);
    EXPECT_EQ(params.FILETYPE, 14);
}

TEST_F(PreviewsDialogTest, CaptionsComeFromTheWordTable) {
    TfIOPreviews* d = Open(3, ioppAll);
    d->SetLanguage(msSystem);
    EXPECT_EQ(d->GetCaption(), RDGetLanguageWordUTF8(37, msSystem));
    EXPECT_EQ(d->Button1->GetCaption(), RDGetLanguageWordUTF8(3, msSystem));
    EXPECT_EQ(d->CheckBox2->GetCaption(), RDGetLanguageWordUTF8(42, msSystem)) << "no colon";
    std::set<std::string> captions;
    for (int i = 0; i < d->GetComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(d->GetComponent(i));
        if (c && (Within(c, d->TabSheetJPEG1) || Within(c, d->TabSheetTIFF1))) captions.insert(c->GetCaption());
    }
    EXPECT_TRUE(captions.count(RDGetLanguageWordUTF8(38, msSystem) + ":")) << "quality";
    EXPECT_TRUE(captions.count(RDGetLanguageWordUTF8(43, msSystem) + ":")) << "original size";
    EXPECT_TRUE(captions.count(RDGetLanguageWordUTF8(55, msSystem))) << "\"of\" without a colon";
}

TEST_F(PreviewsDialogTest, AdvancedAndDocumentGroupsHoldTheirControls) {
    TfIOPreviews* d = Open(3, ioppAll);
    struct Case {
        const char* Name;
        TGroupBox* Group;
        TTabSheet* Page;
        uint8_t Word;
        std::vector<TControl*> Inside;
    };
    const Case cases[] = {
        {"JPEG advanced",
         d->GroupBoxJPEG,
         d->TabSheetJPEG1,
         45,
         {d->ComboBox1, d->Edit23, d->ComboBox13, d->CheckBox2, d->CheckBox3}},
        {"GIF advanced", d->GroupBoxGIF, d->TabSheetGIF1, 45, {d->Edit12, d->Edit10, d->Edit11}},
        {"PNG advanced", d->GroupBoxPNG, d->TabSheetPNG1, 45, {d->ComboBox11, d->CheckBox6, d->ComboBox12}},
        {"TIFF document",
         d->GroupBoxTIFF,
         d->TabSheetTIFF1,
         50,
         {d->Edit2, d->Edit3, d->Edit4, d->Edit5, d->Edit6, d->Edit7, d->Edit8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Group, nullptr);
        EXPECT_EQ(c.Group->GetParent(), c.Page);
        EXPECT_EQ(c.Group->GetCaption(), " " + RDGetLanguageWordUTF8(c.Word, msSystem) + " ") << "between two spaces";
        for (TControl* inside : c.Inside) EXPECT_EQ(inside->GetParent(), c.Group) << inside->GetName();
    }
    EXPECT_TRUE(d->GroupBoxPNG->GetVisible());

    Open(8, ioppAll, true);
    EXPECT_FALSE(dialog->GroupBoxPNG->GetVisible()) << "the simplified PNG page has no advanced options";
    EXPECT_TRUE(dialog->ComboBox10->GetVisible());
}

TEST_F(PreviewsDialogTest, BackgroundFollowsTheLibrarySetting) {
    const uint8_t saved = RDDialogsBackground;
    TScopeGuard restore([&] { RDDialogsBackground = saved; });
    for (uint8_t style : {rdbNone, rdbStripes, rdbNoise}) {
        SCOPED_TRACE(int(style));
        RDDialogsBackground = style;
        TfIOPreviews* d = Open(3, ioppAll);
        TPicture* picture = d->Image1->GetPicture();
        if (style != rdbNone) {
            EXPECT_EQ(picture->GetWidth(), d->Image1->GetWidth()) << "drawn before any resize";
        }
        d->SetBounds(d->GetLeft(), d->GetTop(), 600, 480); // the resize event redraws it
        const int w = d->Image1->GetWidth(), h = d->Image1->GetHeight();
        EXPECT_EQ(w, d->GetClientWidth()) << "the background fills the form";
        EXPECT_EQ(h, d->GetClientHeight());
        if (style == rdbNone) {
            EXPECT_EQ(picture->GetWidth(), 0) << "nothing drawn";
            continue;
        }
        ASSERT_EQ(picture->GetWidth(), w);
        ASSERT_EQ(picture->GetHeight(), h);
        TBitmap* b = picture->GetBitmap();
        std::set<int> greys;
        for (int y = 0; y < h; y += 7) {
            const auto* row = static_cast<const uint8_t*>(b->GetScanLine(y));
            ASSERT_NE(row, nullptr);
            for (int x = 0; x < w; x += 13) {
                EXPECT_EQ(row[3 * x], row[3 * x + 1]);
                EXPECT_EQ(row[3 * x], row[3 * x + 2]) << "a grey texture";
                greys.insert(row[3 * x]);
            }
        }
        EXPECT_GT(greys.size(), 1u) << "a texture, not a flat fill";
        if (style == rdbStripes) {
            const auto* top = static_cast<const uint8_t*>(b->GetScanLine(0));
            const auto* below = static_cast<const uint8_t*>(b->GetScanLine(4));
            EXPECT_EQ(top[0], below[0]) << "stripes repeat every four rows";
            EXPECT_EQ(top[0], top[3 * (w - 1)]) << "and run across the whole row";
        }
    }
}

TEST_F(PreviewsDialogTest, ComponentOptionsSetLockAndApply) {
    struct Case {
        TIOPreviewsParams Options;
        bool Locked, ApplyShown;
    };
    constexpr Case cases[] = {
        {0, false, false},
        {ioppDefaultLockPreview, true, false},
        {ioppApplyButton, false, true},
        {ioppDefaultLockPreview | ioppApplyButton, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Options));
        TRododUzIO io(nullptr);
        io.GetRDBitmap()->Assign(&image);
        io.Params->FILETYPE = 3;
        io.SimplifiedParamsDialogs = false;
        io.PreviewsParams = c.Options;
        dialog = std::make_unique<TfIOPreviews>(nullptr);
        RDIOConfigurePreviewsDialog(*dialog, &io);
        EXPECT_EQ(dialog->Params, io.Params.get());
        ASSERT_TRUE(dialog->SetPages(ioppCurrentType));
        dialog->Show();
        dialog->FormActivate(dialog.get());
        EXPECT_EQ(dialog->chkLockPreview->GetChecked(), c.Locked);
        EXPECT_EQ(dialog->Button3->GetEnabled(), !c.Locked) << "Preview only while the box is clear";
        EXPECT_EQ(dialog->Button4->GetVisible(), c.ApplyShown);
        EXPECT_EQ(dialog->PageControl1->GetActivePage(), dialog->TabSheetJPEG1);
        // The source view shows the component's image itself, and previewing leaves it as it was.
        EXPECT_EQ(dialog->RododUz1->GetRDBitmap(), io.GetRDBitmap());
        EXPECT_TRUE(Untouched(io.GetRDBitmap()));
        dialog.reset();
        EXPECT_TRUE(Untouched(io.GetRDBitmap())) << "the dialog's end never frees the component's image";
    }
    TRododUzIO fresh(nullptr);
    EXPECT_EQ(fresh.PreviewsParams, 0) << "no options by default";
}

TEST_F(PreviewsDialogTest, NothingToShowNeverOpensTheDialog) {
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Assign(&image);
    io.Params->FILETYPE = 20;
    EXPECT_FALSE(RDIOShowPreviewsDialog(&io, ioppCurrentType));
}

TEST_F(PreviewsDialogTest, DoPreviewsWantsAnImageAndRefreshesTheDisplayAfter) {
    TRododUzIO bare(nullptr);
    bare.SetAttachedRDBitmap(nullptr);
    ASSERT_EQ(bare.GetRDBitmap(), nullptr);
    EXPECT_FALSE(bare.DoPreviews(ioppCurrentType));
    EXPECT_FALSE(RDIOShowPreviewsDialog(&bare, ioppCurrentType));

    TImage control(nullptr);
    TRododUzIO io(nullptr);
    io.SetAttachedTImage(&control);
    io.GetRDBitmap()->Assign(&image);
    io.Params->FILETYPE = 20; // no page to show: the dialog never opens
    int changes = 0;
    control.GetPicture()->GetBitmap()->OnChange = [&](TObject*) { ++changes; };
    EXPECT_FALSE(io.DoPreviews(ioppCurrentType));
    EXPECT_GT(changes, 0) << "the image control is told to repaint";
    io.SetAttachedTImage(nullptr);
}

TEST_F(PreviewsDialogTest, PreviewEventSeesTheDialogInTheComponentsFont) {
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Assign(&image);
    io.Params->FILETYPE = 3;
    const int quality = io.Params->JPEG_QUALITY;
    TFont font;
    font.SetName("Tahoma");
    font.SetHeight(-11);
    io.SetPreviewFont(&font);
    font.SetHeight(-30);
    EXPECT_EQ(io.GetPreviewFont()->GetHeight(), -11) << "the component keeps a copy";
    int fired = 0;
    // The modal loop's first idle moment cancels the dialog (showing pumps
    // messages of its own before the loop starts).
    TForm* shown = nullptr;
    Application->OnIdle = [&](TObject*) {
        if (shown == nullptr || !shown->GetVisible()) return;
        shown->ModalResult = mrCancel;
        PostMessage(shown->GetHandle(), WM_NULL, 0, 0);
    };
    TScopeGuard noIdle([] { Application->OnIdle = nullptr; });
    io.OnIOPreview = [&](TObject* Sender, TForm* Form) {
        ++fired;
        shown = Form;
        EXPECT_EQ(Sender, &io);
        auto* d = dynamic_cast<TfIOPreviews*>(Form);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetOwner(), &io) << "the component owns its dialog";
        EXPECT_EQ(d->GetFont()->GetName(), "Tahoma");
        EXPECT_EQ(d->GetFont()->GetHeight(), -11);
        EXPECT_FALSE(d->GetVisible()) << "fired before the dialog shows";
        EXPECT_EQ(d->RododUz1->GetRDBitmap(), io.GetRDBitmap()) << "shown without a copy";
    };
    EXPECT_FALSE(io.DoPreviews(ioppCurrentType)) << "Cancel";
    shown = nullptr;
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(io.Params->JPEG_QUALITY, quality);
    io.Params->FILETYPE = 20;
    EXPECT_FALSE(io.DoPreviews(ioppCurrentType));
    EXPECT_EQ(fired, 1) << "no event when there is nothing to show";
    EXPECT_TRUE(Untouched(io.GetRDBitmap()));
}

TEST_F(PreviewsDialogTest, TheComponentsImageOutlivesTheDialogWhateverEndsIt) {
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Assign(&image);
    TRDBitmap* shown = io.GetRDBitmap();
    io.Params->FILETYPE = 3;
    io.OnIOPreview = [](TObject*, TForm*) { throw std::runtime_error("host gave up"); };
    EXPECT_THROW(io.DoPreviews(ioppCurrentType), std::runtime_error);
    EXPECT_EQ(io.GetRDBitmap(), shown);
    EXPECT_TRUE(Untouched(shown));
    // Still the component's to use and to free.
    ASSERT_TRUE(shown->Allocate(3, 3, rd24RGB));
    EXPECT_EQ(shown->GetWidth(), 3);
}

TEST_F(PreviewsDialogTest, CreationSetsFontsPanelsAndTheMouse) {
    TfIOPreviews d(nullptr);
    EXPECT_EQ(d.GetClientWidth(), 527);
    EXPECT_EQ(d.GetClientHeight(), 425);
    for (TRododUzView* v : {d.RododUz1, d.RododUz2}) {
        SCOPED_TRACE(v == d.RododUz1 ? "source" : "result");
        TFont* f = v->GetIO()->GetPreviewFont();
        EXPECT_EQ(f->GetName(), "MS Sans Serif");
        EXPECT_EQ(f->GetHeight(), -11);
        EXPECT_EQ(f->GetStyle(), 0u);
        EXPECT_EQ(f->GetCharset(), 1) << "the default character set";
        EXPECT_EQ(f->GetColor(), clWindowText);
    }
    EXPECT_EQ(d.PaletteCancelCaption(), "&Cancel");
    for (TTrackBar* t : {d.TrackBar13, d.TrackBar2, d.TrackBar1}) EXPECT_EQ(t->GetThumbLength(), 10);
    for (TPanel* p : {d.Panel1, d.Panel3, d.Panel4, d.Panel5})
        EXPECT_FALSE(p->GetParentBackground()) << "a swatch shows its own colour";
    EXPECT_FALSE(d.Button4->GetEnabled());
    EXPECT_EQ(d.DitherMethod, 1);
    EXPECT_EQ(d.ColorDialog1->GetOwner(), &d);
    EXPECT_EQ(d.RododUz1->GetMouseInteract(), RDMi(miZoom) | RDMi(miScroll));
    EXPECT_EQ(d.RododUz2->GetMouseInteract(), 0);
    EXPECT_EQ(d.RododUz1->GetCursor(), crRDHand);
    EXPECT_EQ(d.RododUz2->GetCursor(), 1780);

    // What the component hands over after creation stands when the dialog shows.
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Assign(&image);
    io.Params->FILETYPE = 3;
    io.DefaultDitherMethod = 4;
    io.MsgLanguage = msItalian;
    dialog = std::make_unique<TfIOPreviews>(nullptr);
    RDIOConfigurePreviewsDialog(*dialog, &io);
    ASSERT_TRUE(dialog->SetPages(ioppCurrentType));
    dialog->Show();
    dialog->FormActivate(dialog.get());
    EXPECT_EQ(dialog->DitherMethod, 4);
    EXPECT_EQ(dialog->PaletteCancelCaption(), "&" + RDGetLanguageWordUTF8(4, msItalian));

    // A click on the source zooms it in, and the result follows.
    const double before = dialog->RododUz1->GetZoomX();
    const int x = dialog->RododUz1->GetOffsetX() + 5, y = dialog->RododUz1->GetOffsetY() + 5; // on the image
    InjectClick(dialog->RododUz1->GetHandle(), x, y);
    Application->ProcessMessages();
    EXPECT_GT(dialog->RododUz1->GetZoomX(), before);
    EXPECT_EQ(dialog->RododUz2->GetZoomX(), dialog->RododUz1->GetZoomX());
    dialog->RododUz1->SetExternalBitmap(nullptr);
}

TEST_F(PreviewsDialogTest, SimplifiedPagesShowTheSizesSideBySideUnderTheirControls) {
    TfIOPreviews* d = Open(8, ioppAll, true);
    for (TTabSheet* t : {d->TabSheetBMP1, d->TabSheetPCX1, d->TabSheetPNG1, d->TabSheetTGA1, d->TabSheetJ20001}) {
        SCOPED_TRACE(t->GetName());
        const int i = t->GetPageIndex();
        TLabel* captions[] = {d->OriginalSizeCaption[i], d->CompressedSizeCaption[i]};
        TLabel* values[] = {d->OriginalSize[i], d->CompressedSize[i]};
        for (TLabel* c : captions) EXPECT_EQ(c->GetTop(), 61);
        for (TLabel* v : values) EXPECT_EQ(v->GetTop(), 77);
        EXPECT_EQ(d->OriginalSize[i]->GetLeft(), d->OriginalSizeCaption[i]->GetLeft())
            << "each value under its caption";
        EXPECT_EQ(d->CompressedSize[i]->GetLeft(), d->CompressedSizeCaption[i]->GetLeft());
        EXPECT_LE(d->OriginalSizeCaption[i]->GetBoundsRect().right, d->CompressedSizeCaption[i]->GetLeft());
        // Nothing still shown on the page covers them, and they fit the page.
        std::vector<TControl*> sizes = {captions[0], captions[1], values[0], values[1]};
        for (TControl* l : sizes) {
            EXPECT_LE(l->GetBoundsRect().right, t->GetClientWidth());
            EXPECT_LE(l->GetBoundsRect().bottom, t->GetClientHeight());
        }
        for (int k = 0; k < t->ControlCount(); ++k) {
            TControl* c = t->Controls(k);
            if (!c->GetVisible() || std::find(sizes.begin(), sizes.end(), c) != sizes.end()) continue;
            for (TControl* l : sizes) {
                TRect a = c->GetBoundsRect(), b = l->GetBoundsRect();
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    << c->GetName() << " " << c->GetCaption() << " covers a size label";
            }
        }
    }
}

TEST_F(PreviewsDialogTest, TransparentColourLabelAndPanelFollowTheBox) {
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        params.GIF_TRANSPARENT = transparent;
        TfIOPreviews* d = Open(2, ioppAll);
        EXPECT_EQ(d->TransparentColourLabel->GetCaption(), RDGetLanguageWordUTF8(60, msSystem) + ":");
        EXPECT_EQ(d->TransparentColourLabel->GetEnabled(), transparent) << "as the parameters say";
        EXPECT_EQ(d->Panel3->GetEnabled(), transparent);
        d->CheckBox4->SetChecked(!transparent);
        EXPECT_EQ(d->TransparentColourLabel->GetEnabled(), !transparent) << "as the box says";
        EXPECT_EQ(d->Panel3->GetEnabled(), !transparent);
    }
}

TEST_F(PreviewsDialogTest, LockedPreviewFollowsEveryPreviewValue) {
    TfIOPreviews* d = Open(3, ioppAll);
    TLabel* size = d->CompressedSize[d->TabSheetJPEG1->GetPageIndex()];
    auto previewed = [&](const std::function<void()>& Change) {
        size->SetCaption("none");
        Change();
        return size->GetCaption() != "none";
    };
    EXPECT_FALSE(previewed([&] { d->Edit23->SetText("30"); })) << "not locked: no preview";
    d->chkLockPreview->SetChecked(true);
    EXPECT_TRUE(previewed([&] { d->Edit23->SetText("60"); })) << "smoothing";
    EXPECT_TRUE(previewed([&] { d->Edit22->SetText("40"); })) << "quality";
    EXPECT_FALSE(previewed([&] { d->Edit22->SetText("040"); })) << "the same quality";
    d->Button1Click(d);
    EXPECT_EQ(params.JPEG_SMOOTH, 60);
    EXPECT_EQ(params.JPEG_QUALITY, 40);
    // A number past the track bar's end is kept as typed; the bar stops at its end.
    d->Edit22->SetText("150");
    EXPECT_EQ(d->TrackBar13->GetPosition(), 100);
    d->Button1Click(d);
    EXPECT_EQ(params.JPEG_QUALITY, 150);
}

TEST_F(PreviewsDialogTest, ColourItemShownIsTheOneWritten) {
    struct Case {
        const char* Name;
        int FileType, Samples, Bits;
        int WrittenSamples, WrittenBits;
    };
    constexpr Case cases[] = {
        {"BMP 15 bits shows and writes 16M", 5, 3, 5, 3, 8},
        {"BMP 2 bits selects nothing: the item stays", 5, 1, 2, 3, 8},
        {"PCX 16 colours", 4, 1, 4, 1, 4},
        {"PNG grey 4 bits shows 256", 8, 1, 4, 1, 8},
        {"TGA 16 bits per sample shows 16M", 11, 3, 16, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        params.SAMPLESPERPIXEL = c.Samples, params.BITSPERSAMPLE = c.Bits;
        TfIOPreviews* d = Open(c.FileType, ioppCurrentType);
        d->Button1Click(d);
        EXPECT_EQ(params.SAMPLESPERPIXEL, c.WrittenSamples);
        EXPECT_EQ(params.BITSPERSAMPLE, c.WrittenBits);
        EXPECT_EQ(params.FILETYPE, c.FileType);
    }
}

int lzwCalls = 0;
void CountingLZW(const uint8_t* Data, int32_t Count, TStream* Stream, std::unique_ptr<TRDLZWState>& State,
                 bool& Aborting) {
    ++lzwCalls;
    RDLZWTIFFEncoder(Data, Count, Stream, State, Aborting);
}

TEST_F(PreviewsDialogTest, TIFFPreviewUsesTheCallersLZWEncoder) {
    ASSERT_NE(RDLZWTIFFEncoder, nullptr);
    params.TIFF_LZWEncoder = CountingLZW;
    params.TIFF_COMPRESSION = 5;
    params.TIFF_PHOTOMETINTEPRET = 2;
    lzwCalls = 0;
    TfIOPreviews* d = Open(1, ioppAll);
    EXPECT_GT(lzwCalls, 0) << "the first preview encodes with the caller's routine";
    EXPECT_EQ(d->RododUz1->GetIO()->Params->TIFF_LZWEncoder, CountingLZW);
}

TEST_F(PreviewsDialogTest, CancelledPickerStillEnablesApply) {
    TfIOPreviews* d = Open(8, ioppAll);
    d->ComboBox10->SetItemIndex(1); // 256 colours: the result has a colour map to pick from
    d->ComboBox10Change(d->ComboBox10);
    d->Button3Click(d);
    ASSERT_FALSE(d->RododUz2->GetIO()->Params->ColorMap.empty());
    d->Button4Click(d);
    ASSERT_FALSE(d->Button4->GetEnabled());
    const TColor before = d->Panel1->GetColor();
    int pickers = 0;
    Application->OnIdle = [&](TObject*) {
        auto* picker = dynamic_cast<TRododUzPaletteDialog*>(Screen->GetActiveForm());
        if (picker == nullptr || !picker->GetVisible() || picker->ModalResult != mrNone) return;
        ++pickers;
        picker->ModalResult = mrCancel;
        PostMessage(picker->GetHandle(), WM_NULL, 0, 0);
    };
    TScopeGuard noIdle([] { Application->OnIdle = nullptr; });
    d->Panel1Click(d->Panel1);
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(d->Panel1->GetColor(), before);
    EXPECT_TRUE(d->Button4->GetEnabled()) << "every visit to a colour panel enables Apply";
}

TEST_F(PreviewsDialogTest, ComingBackToTheFrontKeepsWhatWasSet) {
    params.JPEG_QUALITY = 80;
    TfIOPreviews* d = Open(3, ioppAll);
    d->PageControl1->SetActivePage(d->TabSheetPNG1);
    d->PageControl1Change(d->PageControl1);
    d->CheckBox6->SetChecked(true);
    ASSERT_TRUE(d->Button4->GetEnabled());
    // As when a nested picker closes and the dialog is active again.
    SendMessage(d->GetHandle(), WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessage(d->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    d->FormActivate(d);
    EXPECT_EQ(d->PageControl1->GetActivePage(), d->TabSheetPNG1) << "the page the user chose";
    EXPECT_TRUE(d->CheckBox6->GetChecked());
    EXPECT_TRUE(d->Button4->GetEnabled());
    d->Button1Click(d);
    EXPECT_TRUE(params.PNG_INTERLACED);
    EXPECT_EQ(params.FILETYPE, 8);
}

} // namespace
