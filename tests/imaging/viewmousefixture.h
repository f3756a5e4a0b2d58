#pragma once
// An image view on a shown form driven by injected mouse and key input, for
// the gesture tests. Points are in the view's client area.

#include "imaging/view/rododuzview.h"
#include "platform/classlib/forms.h"
#include "platform/window/windowtest.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess::test {

class ViewMouseFixture : public ControlsTest {
protected:
    // A 200 x 160 view holding a black IW x IH image, at 100 %.
    TRododUzView* NewView(int IW, int IH) {
        Form = ShownForm(240, 200);
        auto* v = new TRododUzView(Form);
        v->SetBounds(0, 0, 200, 160);
        v->SetParent(Form);
        EXPECT_TRUE(v->GetRDBitmap()->Allocate(IW, IH, rd24RGB));
        v->GetRDBitmap()->Fill(0);
        v->Update();
        Application->ProcessMessages();
        const TPoint a = v->ClientToScreen(TPoint{0, 0}), b = Form->ClientToScreen(TPoint{0, 0});
        DX = a.x - b.x, DY = a.y - b.y;
        return v;
    }
    void Press(int X, int Y, int Button = 0) {
        InjectMouseMove(Form->GetHandle(), X + DX, Y + DY);
        InjectMouseButton(Form->GetHandle(), X + DX, Y + DY, Button, true);
        Application->ProcessMessages();
    }
    void Move(int X, int Y) {
        InjectMouseMove(Form->GetHandle(), X + DX, Y + DY);
        Application->ProcessMessages();
    }
    void Release(int X, int Y, int Button = 0) {
        InjectMouseButton(Form->GetHandle(), X + DX, Y + DY, Button, false);
        Application->ProcessMessages();
    }
    void Drag(int X1, int Y1, int X2, int Y2) {
        Press(X1, Y1);
        Move((X1 + X2) / 2, (Y1 + Y2) / 2);
        Move(X2, Y2);
        Release(X2, Y2);
    }
    void Key(int VirtKey, bool Down) {
        InjectKey(VirtKey, Down);
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
    int DX = 0, DY = 0;
};

} // namespace tess::test
