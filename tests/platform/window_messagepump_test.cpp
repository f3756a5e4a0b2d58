#include "platform/window/messagepump.h"

#include "platform/classlib/forms.h"
#include "platform/window/windowtest.h"
#include "tests/support/looptest.h"

#include <gtest/gtest.h>

#include <string>

using namespace tess;

namespace {

// A quit that arrives while a pump runs inside another loop ends that loop too.
// The inner pump starts from a window procedure, as a button's handler would.
TEST(QuitRule, AQuitInANestedPumpEndsTheLoopAroundIt) {
    struct TInner {
        const char* Name;
        void (*Run)(test::TStarterWindow& Starter);
    } inners[] = {
        {"modal form",
         [](test::TStarterWindow&) {
             auto* f = new TForm(Application);
             EXPECT_EQ(f->ShowModal(), mrCancel);
         }},
        {"application drain",
         [](test::TStarterWindow& Starter) {
             // A drain finishes what is pending after the quit (the paint) and
             // passes the quit on only when it returns.
             InvalidateRect(Starter.Handle(), nullptr, true);
             Application->ProcessMessages();
             EXPECT_EQ(Starter.Paints(), 1);
         }},
        {"window system drain",
         [](test::TStarterWindow& Starter) {
             InvalidateRect(Starter.Handle(), nullptr, true);
             PumpPendingMessages();
             EXPECT_EQ(Starter.Paints(), 1);
         }},
    };
    for (bool withRun : {false, true}) {
        for (const TInner& inner : inners) {
            SCOPED_TRACE(std::string(inner.Name) + (withRun ? " in Run" : " in a GetMessage loop"));
            InitializeForms();
            {
                test::TStarterWindow* self = nullptr;
                test::TStarterWindow starter([&] {
                    PostQuitMessage(7);
                    inner.Run(*self);
                });
                self = &starter;
                PumpPendingMessages();
                starter.ResetPaints();
                test::TQuitRescue rescue(3000);
                starter.Start();
                if (withRun) {
                    Application->Run();
                    EXPECT_TRUE(Application->GetTerminated());
                } else {
                    MSG m;
                    while (GetMessage(m, nullptr, 0, 0)) DispatchMessage(m);
                    EXPECT_EQ(m.wParam, 7u);
                }
                EXPECT_FALSE(rescue.Rescued());
            }
            // Run ends on its flag; a quit still queued for it goes here.
            MSG m;
            while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
            }
            FinalizeForms();
        }
    }
}

} // namespace
