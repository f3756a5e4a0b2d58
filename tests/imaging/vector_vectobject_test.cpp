// Extension objects: a class registered from outside is created, drawn,
// streamed, driven by the pointer and keys, and destroyed through its hooks.
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectunit.h"
#include "platform/sys/stream.h"
#include "platform/window/messages.h"
#include "platform/window/windowtest.h"
#include "tests/imaging/vectviewfixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

std::string GLog;
int GLive = 0;

// Fills its box with its colour (its coverage in the alpha pass) and stores
// the colour as its own data.
class TStamp : public TRDVectExtension {
public:
    TStamp() { ++GLive; }
    TStamp(const TStamp& Other) : TRDVectExtension(), Color(Other.Color) { ++GLive; }
    ~TStamp() override { --GLive; }
    uint32_t Color = 0x00C000; // 0x00RRGGBB: green

    void Attach() override { GLog += "attach "; }
    void SetHandle(int hobj) override {
        TRDVectExtension::SetHandle(hobj);
        GLog += "handle" + std::to_string(hobj) + " ";
    }
    void SaveToStream(TStream* Stream) override {
        GLog += "save ";
        Stream->WriteBuffer(&Color, 4);
    }
    bool LoadFromStream(TStream* Stream) override {
        GLog += "load ";
        return Stream->Read(&Color, 4) == 4;
    }
    std::unique_ptr<TRDVectExtension> Clone() const override { return std::make_unique<TStamp>(*this); }
    void MouseDown(TMouseButton, TShiftState, int, int) override { GLog += "down "; }
    void MouseUp(TMouseButton, TShiftState, int, int) override { GLog += "up "; }
    void MouseMove(TShiftState, int, int) override {
        if (!GLog.ends_with("move ")) GLog += "move ";
    }
    void MouseEnter() override { GLog += "enter "; }
    void MouseLeave() override { GLog += "leave "; }
    void KeyDown(WORD Key, TShiftState) override { GLog += "key" + std::to_string(Key) + " "; }
    void Draw(TBitmap* Target, const TRect& Box, double, double, bool AlphaPass) override {
        for (int y = std::max(0, int(Box.top)); y <= std::min(Target->GetHeight() - 1, int(Box.bottom)); ++y)
            for (int x = std::max(0, int(Box.left)); x <= std::min(Target->GetWidth() - 1, int(Box.right)); ++x)
                static_cast<uint32_t*>(Target->GetScanLine(y))[x] = AlphaPass ? 0xFFFFFF : Color;
    }
};

class VectExtension : public test::VectInputFixture {
protected:
    void SetUp() override {
        VectInputFixture::SetUp();
        RDRegisterVectExtension<TStamp>("stamp");
        GLog.clear();
    }
    // An extension object over image pixels 10..30.
    int AddStamp(TRododUzVect* V, uint32_t Color) {
        TRDVectObject o;
        o.Kind = vokExtension;
        o.X1 = o.Y1 = 10;
        o.X2 = o.Y2 = 30;
        const int h = V->AddObjectRecord(o);
        auto stamp = RDCreateVectExtension("stamp");
        static_cast<TStamp*>(stamp.get())->Color = Color;
        V->SetObjExtension(h, std::move(stamp));
        return h;
    }
};

TEST_F(VectExtension, ARegisteredClassIsCreatedDrawnStreamedAndDestroyed) {
    EXPECT_EQ(RDCreateVectExtension("unknown"), nullptr);
    TRododUzVect* v = PlaceVect(60, 50, double(TColor(0xFFFFFF)));
    AddStamp(v, 0xFF0000); // red
    EXPECT_EQ(GLog, "attach handle0 ");
    EXPECT_EQ(GLive, 1);
    EXPECT_EQ(RDVectExtensionName(*v->GetObjRecord(0)->Extension.Get()), "stamp");
    EXPECT_EQ(v->GetObjRecord(0)->Extension.Get()->GetRecord(), v->GetObjRecord(0));

    TRDBitmap image(60, 50, rd24RGB);
    image.Fill(double(TColor(0xFFFFFF)));
    v->DrawObjectsToBitmap(&image, false, kVectAll);
    EXPECT_EQ(image.GetPixel24(20, 20), (TRGB{0, 0, 255}));
    EXPECT_EQ(image.GetPixel24(31, 20), (TRGB{255, 255, 255}));

    // A copy is a clone that learns its view and handle.
    GLog.clear();
    v->AddObjectRecord(*v->GetObjRecord(0));
    EXPECT_EQ(GLog, "handle1 ");
    EXPECT_EQ(GLive, 2);

    TMemoryStream s;
    GLog.clear();
    v->SaveToStreamRDV(&s);
    EXPECT_EQ(GLog, "save save ");
    TRododUzVect* w = PlaceVect(60, 50);
    GLog.clear();
    s.SetPosition(0);
    ASSERT_TRUE(w->LoadFromStreamRDV(&s)) << w->GetLoadFailReason();
    EXPECT_EQ(GLog, "attach load handle0 attach load handle1 ");
    ASSERT_EQ(w->GetObjectsCount(), 2);
    const auto* back = dynamic_cast<TStamp*>(w->GetObjRecord(1)->Extension.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Color, 0xFF0000u);
    EXPECT_EQ(back->GetOwner(), w);
    EXPECT_EQ(back->GetHandle(), 1);
    EXPECT_EQ(GLive, 4);

    w->RemoveAllObjects();
    EXPECT_EQ(GLive, 2);
    delete v;
    EXPECT_EQ(GLive, 0);

    // Without the class the stream cannot be read past the object's own data.
    RDUnregisterVectExtension("stamp");
    s.SetPosition(0);
    EXPECT_FALSE(w->LoadFromStreamRDV(&s));
    EXPECT_EQ(w->GetLoadFailReason(), "extension class not registered");
}

TEST_F(VectExtension, PointerAndKeysReachTheObjectUnderThePointer) {
    PlaceInputVect(100, 80, double(TColor(0xFFFFFF)));
    V->VectorInteract = RDVi(viSelect);
    const int h = AddStamp(V, 0x00FF00);
    GLog.clear();
    const HWND f = Form->GetHandle();
    InjectMouseMove(f, 60 + DX, 60 + DY);
    InjectMouseMove(f, 20 + DX, 20 + DY);
    InjectMouseMove(f, 22 + DX, 21 + DY);
    InjectMouseButton(f, 22 + DX, 21 + DY, 0, true);
    InjectMouseButton(f, 22 + DX, 21 + DY, 0, false);
    InjectMouseMove(f, 60 + DX, 60 + DY);
    Application->ProcessMessages();
    EXPECT_EQ(GLog, "enter move down up leave ");
    ASSERT_TRUE(V->IsSelObject(h));
    GLog.clear();
    V->SetFocus();
    Key('Q');
    EXPECT_EQ(GLog, "key81 ");
    // The view keeps the arrows from the form's navigation.
    EXPECT_EQ(V->Perform(WM_GETDLGCODE), 129);
}

} // namespace
} // namespace tess
