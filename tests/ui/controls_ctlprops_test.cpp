// Every control of the pack (and the image view) that publishes one of the
// class library's right-to-left, input-method, 3-D and bevel properties has
// it, and setting it does something the user would see or the window system
// acts on: the drawn pixels change, a child follows its parent, the window's
// input method or non-client area changes, typed text is converted.

#include "imaging/view/rododuzview.h"
#include "platform/classlib/extctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/window/inputmethod.h"
#include "tests/platform/classlib_fixture.h"
#include "ui/controls/htmllabel.h"
#include "ui/controls/kitcombo.h"
#include "ui/controls/kitedit.h"
#include "ui/controls/kiteditbtn.h"
#include "ui/controls/kitglassbutton.h"
#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeradiobutton.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitreflectionlabel.h"
#include "ui/controls/kittrackbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tess {
namespace {

using TMaker = std::function<TControl*(TComponent* Owner)>;

struct TPublisher {
    const char* Name;
    TMaker Make;
    std::set<std::string> Props;
    // Of those, the ones the control's look depends on (a mirrored caption or
    // glyph, a sunken or flat border); the others act on state, window styles
    // and children only, as in the class library for a control of its kind.
    std::set<std::string> Shows = {};
};

template <class T>
TMaker Maker(const std::function<void(T*)>& Setup = {}) {
    return [Setup](TComponent* Owner) -> TControl* {
        auto* c = new T(Owner);
        c->SetBounds(10, 10, 220, 60);
        if (Setup) Setup(c);
        return c;
    };
}

// Who publishes what, as each control's description lists it.
std::vector<TPublisher> Publishers() {
    const std::set<std::string> edit = {"BiDiMode", "ParentBiDiMode", "Ctl3D",      "ParentCtl3D", "ImeMode",
                                        "ImeName",  "BevelKind",      "BevelEdges", "OEMConvert"};
    const std::set<std::string> editShows = {"BiDiMode", "ParentBiDiMode", "Ctl3D", "ParentCtl3D"};
    return {
        {"TKitEdit", Maker<kitedit::TKitEdit>([](kitedit::TKitEdit* e) { e->SetText("abc"); }), edit, editShows},
        {"TKitEditBtn", Maker<kitedit::TKitEditBtn>([](kitedit::TKitEditBtn* e) { e->SetText("abc"); }), edit,
         editShows},
        {"TKitComboBox",
         Maker<kitcombo::TKitComboBox>([](kitcombo::TKitComboBox* c) { c->SetText("abc"); }),
         {"Ctl3D", "ParentCtl3D"}},
        {"TKitTrackBar", Maker<kittrackbar::TKitTrackBar>(), {"Ctl3D", "ParentCtl3D"}},
        {"TKitGroupBox",
         Maker<TKitGroupBox>([](TKitGroupBox* g) { g->SetCaption("Group"); }),
         {"BiDiMode", "ParentBiDiMode", "Ctl3D", "ParentCtl3D"}},
        {"TKitOfficeCheckBox",
         Maker<TKitOfficeCheckBox>([](TKitOfficeCheckBox* c) { c->SetCaption("Check"); }),
         {"BiDiMode"},
         {"BiDiMode"}},
        {"TKitOfficeRadioButton",
         Maker<TKitOfficeRadioButton>([](TKitOfficeRadioButton* r) { r->SetCaption("Radio"); }),
         {"BiDiMode"},
         {"BiDiMode"}},
        {"TKitOfficeRadioGroup",
         Maker<TKitOfficeRadioGroup>([](TKitOfficeRadioGroup* g) {
             g->SetCaption("Group");
             g->GetItems()->Add("One");
         }),
         {"ParentBiDiMode", "Ctl3D", "ParentCtl3D"}},
        {"THTMLTextLabel",
         Maker<htmllabel::THTMLTextLabel>([](htmllabel::THTMLTextLabel* l) { l->SetHTMLText("Label"); }),
         {"BiDiMode", "ParentBiDiMode"}},
        {"TKitReflectionLabel",
         Maker<kitreflection::TKitReflectionLabel>(
             [](kitreflection::TKitReflectionLabel* l) { l->SetHTMLText("Label"); }),
         {"BiDiMode", "ParentBiDiMode"}},
        {"TKitGlassButton",
         Maker<kitglass::TKitGlassButton>([](kitglass::TKitGlassButton* b) { b->SetCaption("OK"); }),
         {"ParentBiDiMode"}},
        {"TRododUzView", Maker<TRododUzView>(), {"Ctl3D", "ParentCtl3D"}, {"Ctl3D", "ParentCtl3D"}},
    };
}

class ControlProperties : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(300, 120);
    }
    // The pixels the control shows, read from its form's window.
    std::vector<uint32_t> Shot(TControl* C) {
        C->Repaint();
        Application->ProcessMessages();
        TWindowPixels px;
        std::vector<uint32_t> v;
        if (!GetWindowPixels(F->GetHandle(), px)) return v;
        TPoint o = C->ClientToScreen({0, 0});
        TPoint f = F->ClientToScreen({0, 0});
        int x0 = px.ClientInBuffer.left + o.x - f.x - 2, y0 = px.ClientInBuffer.top + o.y - f.y - 2;
        for (int y = y0; y < y0 + C->GetHeight() + 4; ++y)
            for (int x = x0; x < x0 + C->GetWidth() + 4; ++x)
                if (x >= 0 && y >= 0 && x < px.Width && y < px.Height)
                    v.push_back(px.Bits[size_t(y) * size_t(px.StrideBytes / 4) + size_t(x)]);
        return v;
    }
    // Places a fresh control of P on a panel of its own and runs Check on it.
    void With(const TPublisher& P, const std::function<void(TControl*, TPanel*)>& Check) {
        auto* panel = new TPanel(F);
        panel->SetBounds(0, 0, 300, 120);
        panel->SetBevelOuter(TPanelBevel::bvNone);
        panel->SetParent(F);
        TControl* c = P.Make(F);
        c->SetParent(panel);
        Application->ProcessMessages();
        Check(c, panel);
        TComponent::Free(panel);
        Application->ProcessMessages();
    }
    TForm* F = nullptr;
};

TEST_F(ControlProperties, EachPublishedPropertyExistsAndTakesEffect) {
    using TCheck = std::function<void(TControl*, TPanel*)>;
    auto win = [](TControl* C) { return dynamic_cast<TWinControl*>(C); };
    bool shows = false; // whether the property in hand changes the control's look
    auto exStyle = [&](TControl* C) {
        return win(C) != nullptr ? DWORD(GetWindowLongPtr(win(C)->GetHandle(), GWL_EXSTYLE)) : DWORD(0);
    };
    const std::vector<std::pair<std::string, TCheck>> effects = {
        {"BiDiMode",
         [&](TControl* C, TPanel*) {
             auto before = Shot(C);
             C->SetBiDiMode(bdRightToLeft);
             EXPECT_TRUE(C->UseRightToLeftAlignment());
             EXPECT_EQ(C->DrawTextBiDiModeFlags(0), UINT(DT_RIGHT | DT_RTLREADING));
             if (win(C)) {
                 EXPECT_TRUE(exStyle(C) & WS_EX_RTLREADING) << "the window reads right to left";
             }
             if (shows) {
                 EXPECT_TRUE(Shot(C) != before) << "mirrored on screen";
             }
         }},
        {"ParentBiDiMode",
         [&](TControl* C, TPanel* Panel) {
             auto before = Shot(C);
             Panel->SetBiDiMode(bdRightToLeft);
             EXPECT_EQ(C->GetBiDiMode(), bdRightToLeft);
             if (shows) {
                 EXPECT_TRUE(Shot(C) != before) << "the parent's mode shows";
             }
             C->SetParentBiDiMode(false);
             Panel->SetBiDiMode(bdLeftToRight);
             EXPECT_EQ(C->GetBiDiMode(), bdRightToLeft) << "no longer following";
         }},
        {"Ctl3D",
         [&](TControl* C, TPanel*) {
             ASSERT_NE(win(C), nullptr);
             auto before = Shot(C);
             bool was = win(C)->GetCtl3D();
             win(C)->SetCtl3D(!was);
             EXPECT_NE(win(C)->GetCtl3D(), was);
             EXPECT_FALSE(win(C)->GetParentCtl3D());
             if (shows) {
                 EXPECT_TRUE(Shot(C) != before) << "the other border";
             }
         }},
        {"ParentCtl3D",
         [&](TControl* C, TPanel* Panel) {
             ASSERT_NE(win(C), nullptr);
             win(C)->SetParentCtl3D(true);
             bool was = win(C)->GetCtl3D();
             auto before = Shot(C);
             Panel->SetCtl3D(!Panel->GetCtl3D());
             EXPECT_NE(win(C)->GetCtl3D(), was);
             if (shows) {
                 EXPECT_TRUE(Shot(C) != before);
             }
         }},
        {"ImeMode",
         [&](TControl* C, TPanel*) {
             win(C)->SetImeMode(imDisable);
             EXPECT_FALSE(GetWindowInputMethod(win(C)->GetHandle()).Open);
         }},
        {"ImeName",
         [&](TControl* C, TPanel*) {
             win(C)->SetImeName("none");
             EXPECT_EQ(GetWindowInputMethod(win(C)->GetHandle()).Name, "none");
         }},
        {"BevelKind",
         [&](TControl* C, TPanel*) {
             int w = win(C)->GetClientWidth();
             win(C)->SetBevelKind(bkTile);
             EXPECT_EQ(win(C)->GetClientWidth(), w - 4) << "inner and outer bevel on both sides";
         }},
        {"BevelEdges",
         [&](TControl* C, TPanel*) {
             win(C)->SetBevelKind(bkFlat);
             int w = win(C)->GetClientWidth();
             win(C)->SetBevelEdges(beTop | beBottom);
             EXPECT_EQ(win(C)->GetClientWidth(), w + 4);
         }},
        {"OEMConvert",
         [&](TControl* C, TPanel*) {
             auto* e = dynamic_cast<TCustomEdit*>(C);
             ASSERT_NE(e, nullptr);
             e->SetOEMConvert(true);
             e->SetText("");
             e->SetFocus();
             Key('A', U'\u0101');
             EXPECT_EQ(e->GetText(), "a");
         }},
    };
    for (const TPublisher& p : Publishers())
        for (const auto& [name, check] : effects) {
            if (!p.Props.count(name)) continue;
            SCOPED_TRACE(std::string(p.Name) + "." + name);
            shows = p.Shows.count(name) != 0;
            With(p, check);
        }
}

} // namespace
} // namespace tess
