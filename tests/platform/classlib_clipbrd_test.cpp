// The clipboard inside the process (no display).
#include "platform/classlib/clipbrd.h"
#include "platform/classlib/graphics.h"
#include "platform/window/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace tess;

namespace {

HGLOBAL Block(const std::string& Bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Bytes.size());
    std::memcpy(GlobalLock(h), Bytes.data(), Bytes.size());
    GlobalUnlock(h);
    return h;
}

std::string Bytes(HGLOBAL h) {
    if (h == nullptr) return "<null>";
    std::string r(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    return r;
}

TEST(Clipboard, PrivateFormatsAreNumberedByNameWhateverTheCase) {
    UINT memo = RegisterClipboardFormat("RODODUZ TEXTMEMO");
    UINT vect = RegisterClipboardFormat("RODODUZ VECT");
    EXPECT_GE(memo, 0xC000u);
    EXPECT_NE(memo, vect);
    EXPECT_EQ(RegisterClipboardFormat("rododuz textmemo"), memo);
    EXPECT_EQ(RegisterClipboardFormat("RODODUZ TEXTMEMO"), memo);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(GetClipboardFormatName(memo), "RODODUZ TEXTMEMO");
    EXPECT_EQ(GetClipboardFormatName(CF_TEXT), "");
    EXPECT_EQ(GetClipboardFormatName(0xFFFF), "");
}

TEST(Clipboard, OpenCloseRules) {
    HGLOBAL spare = Block("x");
    // Nothing works on a closed clipboard.
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, spare), nullptr);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // held already
    // Another thread can neither open nor close it meanwhile.
    bool otherOpened = true, otherClosed = true;
    std::thread([&] {
        otherOpened = OpenClipboard(nullptr);
        otherClosed = CloseClipboard();
    }).join();
    EXPECT_FALSE(otherOpened);
    EXPECT_FALSE(otherClosed);

    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_EQ(SetClipboardData(0, spare), nullptr);
    UINT priv = RegisterClipboardFormat("Tess test format");
    HGLOBAL first = Block("first");
    EXPECT_EQ(SetClipboardData(priv, first), first);
    EXPECT_EQ(GetClipboardData(priv), first);
    // Replacing a format frees the block it replaces (the leak checker sees it).
    EXPECT_EQ(SetClipboardData(priv, spare), spare);
    EXPECT_EQ(Bytes(GetClipboardData(priv)), "x");
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_TRUE(IsClipboardFormatAvailable(priv));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(CountClipboardFormats(), 1);
    EXPECT_EQ(EnumClipboardFormats(0), priv);
    EXPECT_EQ(EnumClipboardFormats(priv), 0u);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(EnumClipboardFormats(0), 0u); // needs it open

    // Emptying drops everything.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(priv));
}

TEST(Clipboard, TextKeepsCrLfInside) {
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {
        {"plain", "plain"},   {"a\nb", "a\r\nb"}, {"a\r\nb\n", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"}, {"", ""},           {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetClipboardText(c.In));
        std::string got;
        ASSERT_TRUE(GetClipboardText(got));
        EXPECT_EQ(got, c.Out) << c.In;
    }
    // The block holds the closing zero.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("caf\xC3\xA9", 5) + '\0');
    CloseClipboard();
    // Held by someone else: the shortcuts fail.
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::string got;
    EXPECT_FALSE(SetClipboardText("x"));
    EXPECT_FALSE(GetClipboardText(got));
    CloseClipboard();
}

TEST(ClipboardObject, NestedOpenPutsSeveralFormatsTogether) {
    TClipboard* c = Clipboard();
    EXPECT_EQ(Clipboard(), c);
    UINT priv = RegisterClipboardFormat("Tess test format");
    c->SetAsText("old");
    c->Open();
    c->Open();
    EXPECT_EQ(c->OpenCount(), 2);
    EXPECT_FALSE(OpenClipboard(nullptr));
    // The first format put after opening replaces the old content, the next ones join it.
    c->SetBuffer(priv, "\x01\x02\x00\x03", 4);
    c->SetAsText("new\ntext");
    c->Close();
    EXPECT_FALSE(OpenClipboard(nullptr));
    c->Close();
    c->Close(); // one too many does nothing
    EXPECT_EQ(c->OpenCount(), 0);
    EXPECT_TRUE(c->HasFormat(CF_TEXT));
    EXPECT_TRUE(c->HasFormat(priv));
    EXPECT_EQ(c->GetAsText(), "new\ntext"); // put as it stands
    EXPECT_EQ(c->GetBuffer(priv), std::string("\x01\x02\x00\x03", 4));
    EXPECT_EQ(c->GetFormatCount(), 2);
    EXPECT_EQ(c->GetFormats(0) + c->GetFormats(1), CF_TEXT + priv);
    EXPECT_EQ(c->GetFormats(2), 0u);
    HGLOBAL h = c->GetAsHandle(priv);
    EXPECT_EQ(Bytes(h).size(), 4u);
    c->Clear();
    EXPECT_FALSE(c->HasFormat(CF_TEXT));
    EXPECT_EQ(c->GetAsText(), "");

    // Held elsewhere: opening raises.
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::thread([&] { EXPECT_THROW(c->SetAsText("x"), EClipboardException); }).join();
    CloseClipboard();
}

TEST(ClipboardObject, BitmapRoundTrip) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(3, 2);
    b.GetCanvas()->SetPixels(0, 0, clRed);
    b.GetCanvas()->SetPixels(2, 1, clBlue);
    Clipboard()->Assign(&b);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_DIB));
    std::string dib = Clipboard()->GetBuffer(CF_DIB);
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(dib[0], 40); // starts with the info header, not a file header

    TBitmap back;
    back.Assign(Clipboard());
    ASSERT_EQ(back.GetWidth(), 3);
    ASSERT_EQ(back.GetHeight(), 2);
    EXPECT_EQ(back.GetCanvas()->GetPixels(0, 0), clRed);
    EXPECT_EQ(back.GetCanvas()->GetPixels(2, 1), clBlue);
    EXPECT_EQ(back.GetCanvas()->GetPixels(1, 0), b.GetCanvas()->GetPixels(1, 0));

    TPicture pic;
    pic.Assign(Clipboard());
    EXPECT_EQ(pic.GetWidth(), 3);

    // No bitmap there: a clear error.
    Clipboard()->SetAsText("text");
    TBitmap none;
    EXPECT_THROW(none.Assign(Clipboard()), EInvalidGraphic);
    // A truncated bitmap from elsewhere is refused, not read past its end.
    Clipboard()->SetBuffer(CF_DIB, dib.data(), 44);
    EXPECT_ANY_THROW(none.Assign(Clipboard()));
}

} // namespace
