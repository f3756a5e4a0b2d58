#pragma once
// A shown form to place controls on, with the application set up and torn down.
#include "platform/classlib/forms.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

namespace tess::test {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeForms(); }
    void TearDown() override { FinalizeForms(); }
    TForm* ShownForm(int W = 320, int H = 240) {
        auto* f = new TForm(Application);
        f->SetBounds(10, 10, W, H);
        f->Show();
        Application->ProcessMessages();
        return f;
    }
    // A W x H control of type T on a shown form with room around it.
    template <class T>
    T* PlaceShown(int W, int H) {
        TForm* f = ShownForm(W + 40, H + 40);
        auto* c = new T(f);
        c->SetBounds(0, 0, W, H);
        c->SetParent(f);
        return c;
    }
    static void Key(int VK, char32_t Ch = 0) {
        InjectKey(VK, true, Ch);
        InjectKey(VK, false);
        Application->ProcessMessages();
    }
    // A press, moves and a release at points of the form's client area.
    static void Drag(TForm* F, TPoint From, TPoint To) {
        HWND h = F->GetHandle();
        InjectMouseMove(h, From.x, From.y);
        InjectMouseButton(h, From.x, From.y, 0, true);
        InjectMouseMove(h, (From.x + To.x) / 2, (From.y + To.y) / 2);
        InjectMouseMove(h, To.x, To.y);
        InjectMouseButton(h, To.x, To.y, 0, false);
        Application->ProcessMessages();
    }
};

} // namespace tess::test
