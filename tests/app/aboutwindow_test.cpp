// The about window: its texts inside the panel beside the picture, the
// picture centred and kept in proportion, the link (the page's address in
// 10-point bold) opening the web page with the HTML program or saying that
// there is none, and "&Close" closing the window.

#include "app/aboutwindow.h"

#include "app/aboutpicture.h"
#include "app/helpmessages.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/stdctrls.h"
#include "platform/sys/registry.h"
#include "platform/sys/sysutils.h"
#include "platform/window/window.h"
#include "platform/window/windowtest.h"
#include "tests/app/testdesktop.h"
#include "ui/controls/htmllabel.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitsmoothpanel.h"
#include "ui/html/htmlrender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace tess {
namespace {

class AboutWindow : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Application->Title = "Tessarine";
        InstallHtmlProgramLookup();
        form = new TForm4(Application);
        form->AfterConstruction();
    }
    void TearDown() override {
        SetRegistryProgramLookup(nullptr);
        SetMessageBoxHook(nullptr);
        FinalizeForms();
    }

    // Clicks the link label where it shows its anchor; false when it shows none.
    bool ClickLink() {
        auto* link = form->HTMLTextLabel1;
        const int y = link->GetHeight() / 2;
        for (int x = 0; x < link->GetWidth(); x += 2) {
            TRect anchor{};
            if (link->AnchorAt(x, y, anchor).empty()) continue;
            // The label draws on the panel's window.
            InjectClick(form->KitSmoothPanel1->GetHandle(), link->GetLeft() + x, link->GetTop() + y);
            PumpPendingMessages();
            return true;
        }
        return false;
    }

    // Shows the window modally and runs Script inside its loop; a script that
    // leaves the window up fails and closes it.
    TModalResult RunModal(std::function<void()> Script) {
        PostThreadCall(GetCurrentThreadIdForWindows(), [this, Script] {
            PumpPendingMessages();
            Script();
            PumpPendingMessages();
            if (form->ModalResult == mrNone) {
                ADD_FAILURE() << "the about window is still up";
                form->ModalResult = mrCancel;
            }
        });
        return form->ShowModal();
    }

    test::TTestDesktop desktop;
    TForm4* form = nullptr;
};

bool Near(int64_t Colour, TColor Expected, int Tolerance = 24) {
    if (Colour < 0) return false;
    for (int shift : {0, 8, 16})
        if (std::abs(int((Colour >> shift) & 0xFF) - int((Expected >> shift) & 0xFF)) > Tolerance) return false;
    return true;
}

TEST_F(AboutWindow, TextsSitInThePanelBesideTheCentredPicture) {
    EXPECT_EQ(form->GetCaption(), "Tessarine");
    EXPECT_EQ(form->KitSmoothPanel1->GetCaptionData()->GetText(), "Tessarine");
    EXPECT_EQ(form->Label1->GetCaption(), "Tessarine - RAW to DNG and TIFF Batch Converter");
    EXPECT_EQ(form->Label2->GetCaption(), "This program is open source");
    TRect panel = form->KitSmoothPanel1->GetClientRect();
    TRect image = form->Image1->GetBoundsRect();
    for (TControl* c : std::initializer_list<TControl*>{form->Label1, form->Label2, form->Label3, form->Label4,
                                                        form->HTMLTextLabel1, form->KitGlassButton1}) {
        SCOPED_TRACE(c->GetName());
        TRect r = c->GetBoundsRect();
        EXPECT_EQ(c->GetParent(), form->KitSmoothPanel1);
        EXPECT_GE(r.left, panel.left);
        EXPECT_LE(r.right, panel.right);
        EXPECT_LE(r.bottom, panel.bottom);
        EXPECT_GE(r.left, image.right) << "beside the picture, not over it";
    }

    RunModal([&] {
        // 128 x 96 in a square box: full width, three quarters high, centred.
        int w = form->Image1->GetWidth();
        TRect dest = form->Image1->DestRect();
        EXPECT_EQ(dest.right - dest.left, w);
        EXPECT_NEAR(dest.bottom - dest.top, w * kAboutPictureHeight / kAboutPictureWidth, 1);
        EXPECT_NEAR(dest.top, (form->Image1->GetHeight() - (dest.bottom - dest.top)) / 2, 1);
        // The lens's dark centre lands where the scaled picture puts it.
        HWND panelWnd = form->KitSmoothPanel1->GetHandle();
        int lensX = image.left + dest.left + 66 * w / kAboutPictureWidth;
        int lensY = image.top + dest.top + 60 * w / kAboutPictureWidth;
        EXPECT_TRUE(Near(GetWindowPixel(panelWnd, lensX, lensY), 0x5A2A10))
            << std::hex << GetWindowPixel(panelWnd, lensX, lensY);
        EXPECT_TRUE(Near(GetWindowPixel(panelWnd, image.left + 2, image.top + dest.top + 2), 0xF4EAE2));
        form->Close();
    });
}

TEST_F(AboutWindow, CloseButtonClosesAndTheLinkOpensTheWebPage) {
    std::string record = desktop.Dir / "browser.log";
    desktop.InstallBrowser(record);
    TModalResult r = RunModal([&] {
        EXPECT_TRUE(ClickLink()) << "the link label shows an anchor";
        EXPECT_EQ(test::TTestDesktop::WaitForRecord(record), std::vector<std::string>{kAboutWebPage});
        EXPECT_EQ(form->ModalResult, mrNone);
        InjectClick(form->KitGlassButton1->GetHandle(), form->KitGlassButton1->GetWidth() / 2,
                    form->KitGlassButton1->GetHeight() / 2);
        PumpPendingMessages();
    });
    EXPECT_EQ(r, mrCancel);
    EXPECT_FALSE(form->GetVisible());
}

// The link's text is one anchor, the page's address in 10-point bold, and
// the whole address shows in the label.
TEST_F(AboutWindow, TheLinkIsTheAddressAloneInTenPointBold) {
    auto* link = form->HTMLTextLabel1;
    const std::string html = link->JoinedHTMLText();
    std::string plain;
    HTMLToPlainText(html, plain);
    EXPECT_EQ(plain, kAboutWebPage);
    const std::string upper = UpperCase(html);
    EXPECT_EQ(upper.find("<A "), 0u) << html;
    EXPECT_NE(upper.find("<FONT SIZE=\"10\"><B>"), std::string::npos) << html;
    RunModal([&] {
        // Over the address's last letters, as over its first, is the anchor.
        TRect anchor{};
        int from = -1, to = -1;
        for (int x = 0; x < link->GetWidth(); ++x)
            if (link->AnchorAt(x, link->GetHeight() / 2, anchor) == kAboutWebPage) {
                if (from < 0) from = x;
                to = x;
            }
        EXPECT_GE(from, 0);
        EXPECT_GE(to - from, link->GetWidth() * 3 / 4) << "the anchor spans the address";
        form->Close();
    });
}

// A click where no program opens web pages says so, as Help does.
TEST_F(AboutWindow, TheLinkSaysSoWhenNoBrowserOpensIt) {
    test::ScopedEnvironment path("PATH", desktop.Bin());
    test::ScopedEnvironment browserVariable("BROWSER", "");
    std::vector<TMessageBoxInfo> boxes;
    SetMessageBoxHook([&](const TMessageBoxInfo& Box) {
        boxes.push_back(Box);
        return mrOk;
    });
    RunModal([&] {
        EXPECT_TRUE(ClickLink());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text.rfind(kNoBrowserText, 0), 0u) << boxes[0].Text;
        EXPECT_NE(boxes[0].Text.find(kAboutWebPage), std::string::npos) << boxes[0].Text;
        form->Close();
    });
}

// Escape closes the window wherever the focus is, as Close does.
TEST_F(AboutWindow, EscapeClosesIt) {
    for (bool onButton : {false, true}) {
        SCOPED_TRACE(onButton ? "focus on Close" : "focus on the window");
        TModalResult r = RunModal([&] {
            if (onButton) form->KitGlassButton1->SetFocus();
            InjectKey(VK_ESCAPE, true);
            InjectKey(VK_ESCAPE, false);
            PumpPendingMessages();
        });
        EXPECT_EQ(r, mrCancel);
        EXPECT_FALSE(form->GetVisible());
    }
}

} // namespace
} // namespace tess
