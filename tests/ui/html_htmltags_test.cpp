// The caption tag language's string routines: positions, numbers, colours,
// entities, sizes and picture-source kinds.

#include "ui/html/htmltags.h"

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(HtmlTags, PositionsNumbersAndReplacement) {
    EXPECT_EQ(HTMLIPos("bc", "ABCD"), 2);
    EXPECT_EQ(HTMLIPos("x", "ABCD"), 0);
    int p = -1;
    EXPECT_EQ(HTMLVarPos("bc", "ABCD", p), 0) << "case matters";
    EXPECT_EQ(HTMLVarPos("BC", "ABCD", p), 2);
    EXPECT_EQ(p, 2);
    struct Case {
        const char* In;
        int Out;
    } nums[] = {{"12", 12}, {"12\"", 12}, {"", 0}, {"abc", 0}, {"-7x", -7}, {"99999999999", 2147483647}};
    for (const auto& c : nums) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(HTMLValToInt(c.In), c.Out);
    }
    std::string s = "a&AMP;b&amp;";
    EXPECT_TRUE(HTMLIReplaceFirst("&amp;", "+", s));
    EXPECT_EQ(s, "a+b&amp;");
    EXPECT_FALSE(HTMLIReplaceFirst("zz", "+", s));
}

TEST(HtmlTags, ColoursByValueAndName) {
    struct Case {
        const char* Value;
        TColor Color;
    } cases[] = {
        {"clRed", 0x0000FF},
        {"CLRED", 0x0000FF},
        {"#FF0000", 0x0000FF},
        {"#ff0000", 0x0000FF},
        {"#00FF00", 0x00FF00},
        {"#123456", 0x563412},
        {"#F00", 0xF0},
        {"#", 0},
        {"nosuch", 0},
        {"clBtnFace", clBtnFace},
        {"clInfoBk", clInfoBk},
        {"cl3DDkShadow", cl3DDkShadow},
        {"clTeal", 0x808000},
        {"clMaroon", 0x000080},
        {"clHighlightText", clHighlightText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(HTMLColorValue(c.Value), c.Color);
    }
    // A short value reads only the pairs it has; nothing past its end.
    EXPECT_EQ(HTMLHexColorToColor("#F00"), TColor(0xF0 + 0x0 * 256));
    EXPECT_EQ(HTMLHexColorToColor("#A"), 0);
    EXPECT_EQ(HTMLHexPairToInt("A"), 0);
    EXPECT_EQ(HTMLHexPairToInt("1F"), 31);
}

TEST(HtmlTags, EveryColourNameOfTheTable) {
    const char* names[] = {"clred",
                           "clblack",
                           "clblue",
                           "clgreen",
                           "claqua",
                           "clyellow",
                           "clfuchsia",
                           "clwhite",
                           "cllime",
                           "clsilver",
                           "clgray",
                           "clolive",
                           "clnavy",
                           "clpurple",
                           "clteal",
                           "clmaroon",
                           "clbackground",
                           "clactivecaption",
                           "clinactivecaption",
                           "clmenu",
                           "clwindow",
                           "clwindowframe",
                           "clmenutext",
                           "clwindowtext",
                           "clcaptiontext",
                           "clactiveborder",
                           "clinactiveborder",
                           "clappworkspace",
                           "clhighlight",
                           "clhighlighttext",
                           "clbtnface",
                           "clbtnshadow",
                           "clgraytext",
                           "clbtntext",
                           "clinactivecaptiontext",
                           "clbtnhighlight",
                           "cl3ddkshadow",
                           "cl3dlight",
                           "clinfotext",
                           "clinfobk"};
    int system = 0;
    for (const char* n : names) {
        SCOPED_TRACE(n);
        TColor c = HTMLColorFromName(n);
        if (uint32_t(c) >= 0xFF000000u) {
            ++system;
            EXPECT_LE(uint32_t(c), 0xFF000018u);
        }
    }
    EXPECT_EQ(system, 24);
    EXPECT_EQ(HTMLColorFromName("clRed"), 0) << "the table is looked up lower-case";
}

TEST(HtmlTags, EntitiesGiveUtf8Characters) {
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {
        {"a&amp;b", "a&&b"},    {"&QUOT;x&quot;", "\"x\""}, {"&sect;&permil;&reg;&copy;&para;&trade;&euro;", "§‰®©¶™€"},
        {"&amp;amp;", "&&&"}, // rounds repeat: "&&amp;", then "&&&"
        {"&euro;&euro;", "€€"}, {"no entity", "no entity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        std::string s = c.In;
        HTMLDecodeEntities(s);
        EXPECT_EQ(s, c.Out);
    }
    std::string run = "&lt;B&gt;&nbsp;x";
    EXPECT_TRUE(HTMLDecodeRunEntities(run));
    EXPECT_EQ(run, "<B> x");
    std::string upper = "&LT;";
    EXPECT_FALSE(HTMLDecodeRunEntities(upper)) << "run entities are matched in lower case only";
}

TEST(HtmlTags, HashTagsLineBreaksAndFolders) {
    std::string r;
    HTMLUnwrapHashTag("abc<#xyz>def", r);
    EXPECT_EQ(r, "abc#xyzdef");
    HTMLUnwrapHashTag("plain", r);
    EXPECT_EQ(r, "plain");
    HTMLLineBreaksToBR("a\r\nb\nc\rd", true, r);
    EXPECT_EQ(r, "a<BR>bc<BR>d");
    HTMLLineBreaksToBR("a\r\nb", false, r);
    EXPECT_EQ(r, "ab");
    test::TempDir dir;
    test::WriteFile(dir / "f", "x");
    EXPECT_TRUE(HTMLIsDirectory(dir.Path()));
    EXPECT_FALSE(HTMLIsDirectory(dir / "f"));
    EXPECT_FALSE(HTMLIsDirectory(dir / "missing"));
}

TEST(HtmlTags, FontSizesAndSourceKinds) {
    struct Size {
        int In, Out;
    } sizes[] = {{1, 8}, {2, 10}, {3, 12}, {4, 14}, {5, 16}, {28, 28}, {0, 0}, {6, 6}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.In);
        EXPECT_EQ(HTMLFontSize(s.In), s.Out);
    }
    struct Src {
        const char* In;
        THTMLSourceKind Kind;
        const char* Rest;
    } sources[] = {
        {"IDX:7", THTMLSourceKind::ImageIndex, "7"},
        {"idx:2", THTMLSourceKind::ImageIndex, "2"},
        {"SSYS:3", THTMLSourceKind::SmallShellIcon, "3"},
        {"LSYS:/tmp/a.txt", THTMLSourceKind::LargeShellIcon, "/tmp/a.txt"},
        {"Logo", THTMLSourceKind::ContainerName, "Logo"},
        {"RES://PIC", THTMLSourceKind::CacheAddress, "RES://PIC"},
        {"file:///tmp/a.png", THTMLSourceKind::CacheAddress, "file:///tmp/a.png"},
        {"http://x.invalid/a.png", THTMLSourceKind::CacheAddress, "http://x.invalid/a.png"},
        {"c:x", THTMLSourceKind::None, "c:x"},
        {"", THTMLSourceKind::None, ""},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.In);
        THTMLSource r = HTMLClassifySource(s.In);
        EXPECT_EQ(r.Kind, s.Kind);
        EXPECT_EQ(r.Rest, s.Rest);
    }
}

TEST(HtmlTags, AttributeValues) {
    std::string tag = "<IMG src=\"File://A.png\" width=\"20\" alt>";
    std::string up = "<IMG SRC=\"FILE://A.PNG\" WIDTH=\"20\" ALT>";
    auto src = HTMLAttrValue(tag, up, "SRC", 2);
    EXPECT_TRUE(src.Found);
    EXPECT_EQ(src.Value, "File://A.png") << "SRC keeps its case";
    EXPECT_EQ(HTMLAttrValue(up, up, "WIDTH", 2).Value, "20");
    auto alt = HTMLAttrValue(up, up, "ALT", 2);
    EXPECT_TRUE(alt.Found);
    EXPECT_EQ(alt.Value, "");
    EXPECT_FALSE(HTMLAttrValue(up, up, "HEIGHT", 2).Found);
    // An unterminated value runs to the end of the tag, never past it.
    EXPECT_EQ(HTMLAttrValue("<P align=\"RIGHT", "<P ALIGN=\"RIGHT", "ALIGN", 2).Value, "RIGHT");
    EXPECT_FALSE(HTMLAttrValue("<P", "<P", "ALIGN", 20).Found);
}

} // namespace
} // namespace tess
