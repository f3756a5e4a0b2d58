// Vector object records: every field of every kind through the object block,
// hand-built records of older versions, and hostile records that must fail
// cleanly (cut short, lying lengths, indexes outside their lists, deep groups).
#include "imaging/core/streams.h"
#include "imaging/vector/vectstream.h"
#include "platform/sys/stream.h"
#include "tests/support/bytewriter.h"
#include "tests/support/testsupport.h"
#include "tests/support/vectsamples.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tess {
namespace {

std::vector<TRDVectObject> Load(TStream& S, TRDVectReadContext& C, bool& Ok) {
    std::vector<TRDVectObject> out;
    C.Add = [&](TRDVectObject&& O) { out.push_back(std::move(O)); };
    S.SetPosition(0);
    Ok = RDLoadVectObjectBlock(&S, C);
    return out;
}

TEST(VectStream, EveryFieldOfEveryKindRoundTrips) {
    std::vector<TRDVectObject> objects;
    for (uint8_t k = vokLine; k < kVectKindCount; ++k) objects.push_back(Sample(TRDVectKind(k), k));
    std::vector<const TRDVectObject*> ptrs;
    for (const auto& o : objects) ptrs.push_back(&o);
    TMemoryStream s;
    RDSaveVectObjectBlock(&s, ptrs);
    TRDVectReadContext c;
    c.BitmapCount = 2;
    bool ok;
    auto back = Load(s, c, ok);
    ASSERT_TRUE(ok) << c.Reason;
    ASSERT_EQ(back.size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(int(objects[i].Kind));
        ExpectSameFields(objects[i], back[i]);
    }
}

TEST(VectStream, AnIndependentParserReadsEveryRecordFromTheTable) {
    std::vector<TRDVectObject> objects;
    for (uint8_t k = vokLine; k < kVectKindCount; ++k) objects.push_back(Sample(TRDVectKind(k), k));
    std::vector<const TRDVectObject*> ptrs;
    for (const auto& o : objects) ptrs.push_back(&o);
    TMemoryStream s;
    RDSaveVectObjectBlock(&s, ptrs);
    test::TempDir dir;
    test::WriteFile(dir / "block", std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize())));
    auto r = test::RunCommand("python3 " + test::ShellQuote(TESS_TEST_DATA "/../imaging/vect_records.py") + " " +
                              test::ShellQuote(dir / "block"));
    ASSERT_EQ(r.ExitCode, 0);
    const char* extra[] = {
        " shapes=1,3,11,22",
        "",
        "",
        " arc=0.25,1.5",
        " bitmap=1,1 text=picture",
        " text=hello font=Sans Bold/-16 curve=3,0.5 angle=450",
        " ruler=3,1 font=Serif/-14",
        " points=3 last=7,8 frame=0,-4,30,8 closed=1",
        " angle=1,2,3,4,5,6 font=Mono/-9",
        " text='ab\\ncd' font=Sans/-12 formats=0,1,1,0,1 records=2/0,0/-20 charheight=17 background=0,1"
        " margins=1.5,2.5,3.5,4.5 fill=5",
        " label=2 shapes=1,3,11,22 text= font=-",
        " text=hello font=Sans Bold/-16 curve=3,0.5 angle=450 extension=0",
    };
    std::string expected;
    for (int k = 1; k < kVectKindCount; ++k)
        expected += std::to_string(k - 1) + " kind=" + std::to_string(k) + " box=" + std::to_string(10 + k) +
                    ",-20,300," + std::to_string(400 + k) + " name=object " + std::to_string(k) +
                    " pen=1193046,2,5 flags=9 alpha=128 shadow=60 user=3 edit=0" + extra[k - 1] + "\n";
    EXPECT_EQ(r.Output, expected);
}

TEST(VectStream, CopiesAreDeepAndDropTheUserData) {
    TRDVectObject a = Sample(vokMemo, 1);
    TRDVectObject b = a;
    a.Text.clear();
    a.LogFont.reset();
    a.MemoFormats.clear();
    EXPECT_EQ(b.Text, "ab\ncd");
    EXPECT_TRUE(b.LogFont);
    EXPECT_EQ(b.MemoFormats.size(), 2u);
    EXPECT_EQ(b.UserDataLength(), 0);
}

// Version "1": no handle, no shadow, no transparency, no user data, no editable
// flag; the scale and bitmap table are outside the record.
void CommonV1(test::ByteWriter& W, uint8_t Kind) {
    for (uint32_t v : {5u, 6u, 70u, 80u}) W.U32(v);
    W.U8(Kind);
    W.U32(2);
    W.Text("ab", false);
    W.U32(0);        // reserved
    W.U32(0x0000FF); // pen colour
    W.U8(0);         // pen style
    W.U32(3);        // pen width
    W.U32(0xFFFFFF); // brush colour
    W.U8(1);         // brush style
    W.U8(15);        // flags
}

TEST(VectStream, OlderVersionsTakeTheDefaultsOfFieldsTheyLack) {
    LOGFONT def = Font(-11, "Whatever");
    struct Case {
        const char* Name;
        char Version;
        std::vector<uint8_t> Record;
        std::function<void(const TRDVectObject&)> Check;
    };
    std::vector<Case> cases;
    {
        test::ByteWriter w(false);
        CommonV1(w, vokRuler); // no unit, type or font before "5" and "B"
        cases.push_back({"ruler v1", '1', w.Bytes, [&](const TRDVectObject& o) {
                             EXPECT_EQ(o.RulerUnit, 0);
                             EXPECT_EQ(o.RulerType, vrtGraduated);
                             ASSERT_TRUE(o.LogFont);
                             EXPECT_EQ(o.LogFont->lfHeight, 12);
                             EXPECT_STREQ(o.LogFont->lfFaceName, "Arial");
                             EXPECT_EQ(o.LogFont->lfWeight, 700);
                             EXPECT_EQ(o.Transparency, 255);
                             EXPECT_EQ(o.Editable, 1);
                             EXPECT_EQ(o.SoftShadow.ShadowX, 2);
                             EXPECT_EQ(o.SoftShadow.Radius, 3.0);
                             EXPECT_EQ(o.Name, "ab");
                             EXPECT_EQ(o.PenWidth, 3);
                         }});
    }
    {
        test::ByteWriter w(false);
        CommonV1(w, vokLabelLine);
        w.U32(0x00FF00);
        w.U8(0);
        w.U8(1); // label brush colour, style, position; no shape before "P"
        w.U8(1);
        w.U8(2);
        w.U32(12);
        w.U32(24);
        w.U32(3);
        w.Text("lbl", false);
        w.U8(0); // no alignment or auto size before "4" and "9"; no font
        cases.push_back({"label line v1", '1', w.Bytes, [](const TRDVectObject& o) {
                             EXPECT_EQ(o.LabelShape, vlsNone);
                             EXPECT_EQ(o.ShapeLength, 24);
                             EXPECT_EQ(o.Text, "lbl");
                             EXPECT_FALSE(o.LogFont);
                             EXPECT_EQ(o.CurveAngle, -10);
                         }});
    }
    {
        test::ByteWriter w(false);
        CommonV1(w, vokMemo); // before "C" the character formats always follow
        w.U32(2);
        w.Text("xy", false);
        w.U8(0);
        w.U32(0);
        w.U32(0);
        w.U32(1);
        w.PadTo(w.Bytes.size() + 280);
        w.U8(1);
        w.U8(0);
        w.U32(4);
        w.U32(0xFF);
        w.U8(0);
        w.U8(2);
        w.U32(0);
        cases.push_back({"memo v1", '1', w.Bytes, [](const TRDVectObject& o) {
                             ASSERT_TRUE(o.MemoCharFormats);
                             EXPECT_EQ(o.MemoCharFormats->size(), 2u);
                             EXPECT_EQ(o.MemoFormats.size(), 1u);
                             EXPECT_EQ(o.MemoLineSpacing, 4);
                             EXPECT_EQ(o.TextAlign, vaCenter);
                             EXPECT_EQ(o.MemoHasBitmap, 0);
                             EXPECT_EQ(o.MemoMargins[0], 0.0);
                         }});
    }
    {
        test::ByteWriter w(false);
        CommonV1(w, vokPolyline); // version "7": no points before "8"
        cases.push_back({"polyline v7", '7', w.Bytes, [](const TRDVectObject& o) {
                             EXPECT_TRUE(o.PolyPoints.empty());
                             EXPECT_EQ(o.PolyClosed, 0);
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRDMemStream s(c.Record.data(), int64_t(c.Record.size()));
        TRDVectReadContext ctx;
        ctx.Version = c.Version;
        ctx.DefaultFont = &def;
        std::vector<TRDVectObject> out;
        ctx.Add = [&](TRDVectObject&& O) { out.push_back(std::move(O)); };
        ASSERT_TRUE(RDLoadVectObject(&s, ctx)) << ctx.Reason;
        EXPECT_EQ(s.GetPosition(), int64_t(c.Record.size()));
        ASSERT_EQ(out.size(), 1u);
        c.Check(out[0]);
    }
}

std::string SaveOne(const TRDVectObject& O) {
    TMemoryStream s;
    RDSaveVectObject(&s, O, 0);
    return std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
}

bool LoadOne(const std::string& Bytes, std::string& Reason, int BitmapCount = 4) {
    TRDMemStream s(Bytes.data(), int64_t(Bytes.size()));
    TRDVectReadContext c;
    c.BitmapCount = BitmapCount;
    int added = 0;
    c.Add = [&](TRDVectObject&&) { ++added; };
    bool ok = RDLoadVectObject(&s, c);
    Reason = c.Reason;
    if (!ok) {
        EXPECT_FALSE(Reason.empty());
    }
    return ok;
}

TEST(VectStream, HostileRecordsFailWithAReason) {
    auto patch32 = [](std::string B, size_t At, uint32_t V) {
        std::memcpy(&B[At], &V, 4);
        return B;
    };
    // Offsets in a current-version record: handle 0, corners 4, kind 20, aspect 21,
    // shadow 22..46, name length 46.
    const std::string text = SaveOne(Sample(vokText, 1));
    const std::string memo = SaveOne(Sample(vokMemo, 1));
    TRDVectObject bitmap = Sample(vokBitmap, 1);
    bitmap.BitmapIndex = 7;
    std::string group;
    {
        // Groups inside groups, each holding one more.
        test::ByteWriter w(false);
        for (int i = 0; i < 100; ++i) {
            w.U32(0);
            for (int k = 0; k < 4; ++k) w.U32(0);
            w.U8(0);
            w.PadTo(w.Bytes.size() + 1 + 24); // aspect ratio, shadow
            w.U32(0);                         // name
            w.PadTo(w.Bytes.size() + 4 + 4 + 1 + 4 + 4 + 1 + 1 + 4 + 1 + 1);
            w.U32(0); // user data
            w.U32(1); // one member
        }
        group.assign(w.Bytes.begin(), w.Bytes.end());
    }
    TRDVectObject ext = Sample(vokExtension, 1);
    std::string extension = SaveOne(ext);
    extension.back() = 1; // an extension follows, of a class nobody registered
    extension += std::string("\x05\0\0\0Shape", 9) + "data";
    std::string badFormat = memo;
    {
        // The first character format of the memo points past the list.
        size_t at = memo.find("ab\ncd") + 5 + 1 + 60 + 1;
        badFormat = patch32(memo, at, 2);
    }
    struct Case {
        std::string Bytes;
        int BitmapCount;
        const char* Reason;
    } cases[] = {
        {patch32(text, 46, 0x7FFFFFF0), 4, "text longer than any record holds"},
        {patch32(text, 46, 0x00100000), 4, "record cut short"},
        {patch32(text, 46, 0xFFFFFFFF), 4, "negative text length"},
        {patch32(text, 20, 0x000000EE), 4, "unknown object kind"},
        {badFormat, 4, "character format outside the format list"},
        {SaveOne(bitmap), 4, "bitmap index outside the bitmap list"},
        {memo, 0, "bitmap index outside the bitmap list"},
        {group, 4, "groups nested too deep"},
        {extension, 4, "extension class not registered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        std::string why;
        EXPECT_FALSE(LoadOne(c.Bytes, why, c.BitmapCount));
        EXPECT_EQ(why, c.Reason);
    }
}

TEST(VectStream, TruncationsAndBitFlipsNeverReadPastTheRecord) {
    for (uint8_t k = vokLine; k < kVectKindCount; ++k) {
        SCOPED_TRACE(int(k));
        const std::string whole = SaveOne(Sample(TRDVectKind(k), k));
        std::string why;
        ASSERT_TRUE(LoadOne(whole, why)) << why;
        for (size_t n = 0; n < whole.size(); ++n) EXPECT_FALSE(LoadOne(whole.substr(0, n), why)) << n;
        for (size_t at = 0; at < whole.size(); ++at)
            for (uint8_t bit : {0x01, 0x80}) {
                std::string b = whole;
                b[at] = char(b[at] ^ bit);
                LoadOne(b, why); // any answer, but inside the data
            }
    }
}

TEST(VectStream, BrokenObjectBlockFailsAndKeepsWhatWasRead) {
    TRDVectObject a = Sample(vokBox, 1), b = Sample(vokLine, 2);
    TMemoryStream s;
    RDSaveVectObjectBlock(&s, {&a, &b});
    std::string bytes(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
    for (size_t cut : {size_t(0), size_t(2), bytes.size() / 2}) {
        SCOPED_TRACE(cut);
        TRDMemStream m(bytes.data(), int64_t(cut));
        TRDVectReadContext c;
        int added = 0;
        c.Add = [&](TRDVectObject&&) { ++added; };
        EXPECT_FALSE(RDLoadVectObjectBlock(&m, c));
        EXPECT_FALSE(c.Reason.empty());
        EXPECT_LE(added, 2);
    }
}

TEST(VectStream, TryRDVAcceptsVersionsOneToQ) {
    struct Case {
        std::string Bytes;
        bool Ok;
    } cases[] = {{"RDV1", true},  {"RDVQ", true},  {"RDVH....", true}, {"RDV0", false},
                 {"RDVR", false}, {"RDX1", false}, {"RDV", false},     {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bytes);
        std::string padded = "zz" + c.Bytes;
        TRDMemStream s(padded.data(), int64_t(padded.size()));
        s.SetPosition(2);
        EXPECT_EQ(RDTryRDVStream(&s), c.Ok);
        EXPECT_EQ(s.GetPosition(), 2);
    }
}

} // namespace
} // namespace tess
