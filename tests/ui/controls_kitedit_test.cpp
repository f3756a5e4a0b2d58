// The typed edit: values and formats by type under two separator settings, the
// key filter through injected keys, paste rules, change notifications, Escape
// undo and the affixes.
#include "ui/controls/kitedit.h"

#include "platform/classlib/clipbrd.h"
#include "platform/classlib/forms.h"
#include "platform/sys/sysutils.h"
#include "platform/window/controlmessages.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tess;
using namespace tess::kitedit;

namespace {

// Main-keyboard punctuation keys.
constexpr int VkMinus = 0xBD, VkComma = 0xBC, VkPeriod = 0xBE;

// The separators the class library reports, set for one test and put back.
struct TSeparators {
    char Decimal;
    std::string Thousand;
    const char* Name;
};
constexpr TSeparators CLocale{'.', ",", "C"};
const TSeparators CommaLocale{',', ".", "comma decimal"};

class SeparatorScope {
public:
    explicit SeparatorScope(const TSeparators& S) : FDec(DecimalSeparator), FThou(ThousandSeparator) {
        DecimalSeparator = S.Decimal;
        ThousandSeparator = S.Thousand;
    }
    ~SeparatorScope() {
        DecimalSeparator = FDec;
        ThousandSeparator = FThou;
    }

private:
    char FDec;
    std::string FThou;
};

// "D" stands for the decimal separator and "T" for the thousand separator.
std::string L(std::string S, const TSeparators& Sep) {
    for (char& c : S) {
        if (c == 'D') c = Sep.Decimal;
        else if (c == 'T') c = Sep.Thousand[0];
    }
    return S;
}

class KitEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(10, 10, 400, 200);
        Edit = new TKitEdit(Form);
        Edit->SetBounds(100, 40, 150, 21);
        Edit->SetParent(Form);
        Other = new TEdit(Form);
        Other->SetBounds(100, 100, 150, 21);
        Other->SetParent(Form);
        Edit->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        Application->ProcessMessages();
        Edit->SetFocus();
        Application->ProcessMessages();
    }
    void TearDown() override { FinalizeForms(); }

    static void Press(int Vk, char32_t Ch = 0, int Modifier = 0) {
        if (Modifier != 0) InjectKey(Modifier, true);
        InjectKey(Vk, true, Ch);
        InjectKey(Vk, false);
        if (Modifier != 0) InjectKey(Modifier, false);
        Application->ProcessMessages();
    }
    static void Type(const std::string& S) {
        for (char c : S) {
            int vk = c >= 'a' && c <= 'z' ? c - 32 : c == '-' ? VkMinus : c == '.' ? VkPeriod : c == ',' ? VkComma : c;
            Press(vk, char32_t(static_cast<unsigned char>(c)));
        }
    }
    // Window positions, affixes included.
    void Select(int Start, int End) { SendMessage(Edit->GetHandle(), EM_SETSEL, WPARAM(Start), LPARAM(End)); }
    std::pair<int, int> Sel() {
        DWORD a = 0, b = 0;
        SendMessage(Edit->GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {int(a), int(b)};
    }
    std::string Shown() { return GetWindowText(Edit->GetHandle()); }
    void CaretToEnd() {
        int n = int(Shown().size());
        Select(n, n);
    }

    TForm* Form = nullptr;
    TKitEdit* Edit = nullptr;
    TEdit* Other = nullptr;
    int Changes = 0;
};

TEST(KitEditValue, ClassifiesNumbersUnderBothSeparatorSettings) {
    struct Case {
        const char* Text;
        TNumberKind Kind;
    } cases[] = {
        {"123", TNumberKind::nkInteger},    {"-12", TNumberKind::nkInteger},   {"", TNumberKind::nkOther},
        {"1D5", TNumberKind::nkFloat},      {"1T234D5", TNumberKind::nkFloat}, {"T123", TNumberKind::nkHex},
        {"1T23T456", TNumberKind::nkOther}, {"1D2D3", TNumberKind::nkOther},   {"--1", TNumberKind::nkOther},
        {"ff", TNumberKind::nkHex},         {"1x", TNumberKind::nkOther},
    };
    for (const TSeparators& sep : {CLocale, CommaLocale}) {
        SeparatorScope scope(sep);
        for (const Case& c : cases) {
            std::string text = L(c.Text, sep);
            SCOPED_TRACE(std::string(sep.Name) + ": " + text);
            TNumberKind want = c.Kind;
            // A leading "," is a thousand separator in one setting and a plain hex refusal in neither.
            if (std::string(c.Text) == "T123") want = TNumberKind::nkOther;
            EXPECT_EQ(ClassifyNumber(text), want);
        }
        EXPECT_DOUBLE_EQ(TextToNumber(L("1T234D5", sep)), 1234.5);
        EXPECT_DOUBLE_EQ(TextToNumber("abc"), 0);
    }
}

TEST(KitEditValue, MixedCaseKeepsNameExceptions) {
    struct Case {
        const char* In;
        const char* Out;
    } cases[] = {
        {"mcdonald", "McDonald"},
        {"macdonald", "MacDonald"},
        {"henry iii", "Henry III"},
        {"o'neil-smith", "O'Neil-Smith"},
        {"ronald mcdonald", "Ronald McDonald"},
        {"JOHN SMITH", "John Smith"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(MixedCase(c.In), c.Out);
    }
}

TEST_F(KitEditTest, ValuesAndFormatsByTypeUnderBothSeparatorSettings) {
    struct Case {
        TKitEditType Type;
        int Precision;
        TPrecisionDisplay Display;
        const char* In;
        const char* Shown;
        double Value;
    } cases[] = {
        {etString, 0, pdNormal, "", "", 0},
        {etNumeric, 0, pdNormal, "", "0", 0},
        {etHex, 0, pdNormal, "", "0", 0},
        {etHex, 0, pdNormal, "ff", "FF", 255},
        {etFloat, 2, pdNormal, "3", "3D00", 3},
        {etFloat, 2, pdNormal, "", "0D00", 0},
        {etFloat, 2, pdShortest, "3", "3", 3},
        {etFloat, 3, pdNormal, "1T234D5", "1234D500", 1234.5},
        {etMoney, 2, pdNormal, "1234D5", "1T234D50", 1234.5},
        {etMoney, 2, pdNormal, "-1234567", "-1T234T567D00", -1234567},
        {etMoney, 0, pdNormal, "", "0", 0},
        {etNumeric, 0, pdNormal, "-42", "-42", -42},
    };
    for (const TSeparators& sep : {CLocale, CommaLocale}) {
        SeparatorScope scope(sep);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sep.Name) + ": type " + std::to_string(int(c.Type)) + " '" + c.In + "'");
            Edit->SetEditType(etString);
            Edit->SetText("");
            Edit->SetEditType(c.Type);
            Edit->SetPrecision(c.Precision);
            Edit->SetPrecisionDisplay(c.Display);
            Edit->SetText(L(c.In, sep));
            EXPECT_EQ(Edit->GetText(), L(c.Shown, sep));
            EXPECT_DOUBLE_EQ(Edit->GetValueAsFloat(), c.Value);
            EXPECT_FALSE(Edit->GetModifiedState());
            Edit->SetPrecisionDisplay(pdNormal);
        }
    }
}

TEST_F(KitEditTest, PrecisionOnlyForStringFloatAndMoney) {
    Edit->SetEditType(etNumeric);
    Edit->SetPrecision(2);
    EXPECT_EQ(Edit->GetPrecision(), 0);
    Edit->SetEditType(etFloat);
    Edit->SetPrecision(2);
    EXPECT_EQ(Edit->GetText(), "0.00");
    EXPECT_EQ(Edit->GetVersion(), "2.8.2.1");
}

TEST_F(KitEditTest, TypeChangeReplacesTextThatDoesNotFit) {
    Edit->SetText("hello");
    Edit->SetEditType(etNumeric);
    EXPECT_EQ(Edit->GetText(), "0");
    Edit->SetEditType(etString);
    Edit->SetText("1a");
    Edit->SetEditType(etHex); // a hex text fits and stays as it is
    EXPECT_EQ(Edit->GetText(), "1a");
}

TEST_F(KitEditTest, AffixesStayAroundTheValueAndOutOfTheCaret) {
    Edit->SetPrefix("$ ");
    Edit->SetSuffix(" EUR");
    Edit->SetText("12");
    EXPECT_EQ(Shown(), "$ 12 EUR");
    EXPECT_EQ(Edit->GetText(), "12");
    Select(3, 3);
    Press(VK_HOME);
    EXPECT_EQ(Sel(), std::make_pair(2, 2));
    Press(VK_END);
    EXPECT_EQ(Sel(), std::make_pair(4, 4));
    Press(VK_RIGHT);
    EXPECT_EQ(Sel(), std::make_pair(4, 4));
    Select(2, 2);
    Press(VK_BACK, 8);
    EXPECT_EQ(Shown(), "$ 12 EUR");
    Press(VK_LEFT);
    EXPECT_EQ(Sel(), std::make_pair(2, 2));
}

// Starting text and caret (window positions, -1 for the end), keys typed, result.
struct TKeyCase {
    TKitEditType Type;
    int Precision;
    bool Signed;
    const char* Start;
    int Caret;
    const char* Keys;
    const char* Result;
};

TEST_F(KitEditTest, KeyFilterByTypeUnderBothSeparatorSettings) {
    const TKeyCase cases[] = {
        {etNumeric, 0, false, "12", -1, "-a.", "12"},      {etNumeric, 0, true, "12", 1, "-", "-12"},
        {etNumeric, 0, true, "-12", -1, "-", "12"},        {etNumeric, 0, false, "12", -1, "34", "1234"},
        {etFloat, 2, false, "1D23", -1, "4", "1D23"},      {etFloat, 2, false, "1D23", 3, "9", "1D29"},
        {etFloat, 2, false, "1D23", 1, "D", "1D23"},       {etFloat, 2, false, "", 0, "D5", "0D5"},
        {etFloat, 2, true, "1D50", -1, "-", "-1D50"},      {etFloat, 2, false, "1D50", -1, "-x", "1D50"},
        {etMoney, 0, false, "", -1, "1234", "1T234"},      {etMoney, 0, false, "", -1, "1234567", "1T234T567"},
        {etMoney, 2, false, "12D00", 2, "D", "12D00"},     {etUppercase, 0, false, "", -1, "abc", "ABC"},
        {etLowerCase, 0, false, "", -1, "ABC", "abc"},     {etMixedCase, 0, false, "", -1, "henry iii", "Henry III"},
        {etRange, 0, false, "", -1, ",1-3;;5", "1-3;5"},   {etHex, 0, false, "", -1, "1fz", "1f"},
        {etAlphaNumeric, 0, false, "", -1, "a1-b", "a1b"}, {etValidChars, 0, false, "", -1, "xaxab", "aa"},
    };
    for (const TSeparators& sep : {CLocale, CommaLocale}) {
        SeparatorScope scope(sep);
        for (const TKeyCase& c : cases) {
            SCOPED_TRACE(std::string(sep.Name) + ": type " + std::to_string(int(c.Type)) + " '" + c.Start + "' + '" +
                         c.Keys + "'");
            Edit->SetEditType(etString);
            Edit->SetText("");
            Edit->SetEditType(c.Type);
            Edit->SetPrecision(c.Precision);
            Edit->Signed = c.Signed;
            Edit->AllowNumericNullValue = true;
            Edit->ValidChars = "a";
            Edit->SetText(L(c.Start, sep));
            if (c.Caret < 0) CaretToEnd();
            else Select(c.Caret, c.Caret);
            Type(L(c.Keys, sep));
            EXPECT_EQ(Edit->GetText(), L(c.Result, sep));
        }
    }
}

TEST_F(KitEditTest, MoneyKeystrokesKeepTheCaretAtTheEndAndTellOncePerKey) {
    Edit->SetEditType(etMoney);
    Edit->AllowNumericNullValue = true;
    Edit->SetText("");
    Changes = 0;
    Type("1234");
    EXPECT_EQ(Edit->GetText(), "1,234");
    EXPECT_EQ(Sel(), std::make_pair(5, 5));
    EXPECT_EQ(Changes, 4);
    EXPECT_TRUE(Edit->GetModifiedState());
    Type("x");
    EXPECT_EQ(Changes, 4);
}

TEST_F(KitEditTest, EveryRealChangeTellsOnce) {
    // Typing over the whole value, a refused key over it, and a Backspace that
    // empties the value: each real change gives one OnChange, nothing else does.
    Edit->SetEditType(etNumeric);
    Edit->AllowNumericNullValue = true;
    Edit->SetText("12");
    Select(0, 2);
    Changes = 0;
    Type("5");
    EXPECT_EQ(Edit->GetText(), "5");
    EXPECT_EQ(Changes, 1);
    Select(0, 1);
    Type("x");
    EXPECT_EQ(Changes, 1);
    CaretToEnd();
    Type("6");
    EXPECT_EQ(Changes, 2);
    Press(VK_BACK, 8);
    Press(VK_BACK, 8);
    EXPECT_EQ(Edit->GetText(), "");
    EXPECT_EQ(Changes, 4);
}

TEST_F(KitEditTest, LongMoneyValueKeepsEveryDigit) {
    // Beyond a double's precision and the 64-bit range: the grouping is textual.
    Edit->SetEditType(etMoney);
    Edit->SetText("");
    Edit->SetText("12345678901234567890123");
    CaretToEnd();
    Type("4");
    EXPECT_EQ(Edit->GetText(), "123,456,789,012,345,678,901,234");

    // With decimals: formatting and the reformat on focus loss keep the digits too.
    Edit->SetPrecision(2);
    Edit->SetText("12345678901234567890123.456");
    EXPECT_EQ(Edit->GetText(), "12,345,678,901,234,567,890,123.46");
    Other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetText(), "12,345,678,901,234,567,890,123.46");
}

TEST(KitEditValue, TextFormattingRoundsHalfUpAndCarries) {
    SeparatorScope scope(CLocale);
    struct Case {
        const char* In;
        int Decimals;
        bool Grouped;
        const char* Out;
    } cases[] = {
        {"9.995", 2, false, "10.00"},        {"-0.001", 2, false, "0.00"},
        {"1234567", 0, true, "1,234,567"},   {"0001.5", 0, false, "2"},
        {"-1,234.5", 3, true, "-1,234.500"}, {"99999999999999999999.999", 2, true, "100,000,000,000,000,000,000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(FormatNumberText(c.In, c.Decimals, c.Grouped), c.Out);
    }
    EXPECT_TRUE(NeedsTextFormat("1234567890123456"));
    EXPECT_FALSE(NeedsTextFormat("000123456789012345"));
}

TEST_F(KitEditTest, KeypadDecimalTypesTheLocaleSeparator) {
    SeparatorScope scope(CommaLocale);
    Edit->SetEditType(etFloat);
    Edit->SetPrecision(2);
    Edit->AllowNumericNullValue = true;
    Edit->SetText("");
    Edit->ExcelStyleDecimalSeparator = true;
    Type("12");
    Press(VK_DECIMAL, '.');
    EXPECT_EQ(Edit->GetText(), "12,");
    // The main keyboard's "." stays the thousand separator.
    Edit->SetText("");
    Type("12");
    Press(VkPeriod, '.');
    EXPECT_EQ(Edit->GetText(), "12.");
    Edit->ExcelStyleDecimalSeparator = false;
    Edit->SetText("");
    Type("12");
    Press(VK_DECIMAL, '.');
    EXPECT_EQ(Edit->GetText(), "12.");
}

TEST_F(KitEditTest, NumericTakesControlCharactersWithEitherControlKey) {
    Edit->SetEditType(etNumeric);
    for (int ctrl : {VK_LCONTROL, VK_RCONTROL}) {
        SCOPED_TRACE(ctrl);
        Edit->SetText("123");
        CaretToEnd();
        Press('A', 'a', ctrl); // Ctrl+A selects everything
        EXPECT_EQ(Sel(), std::make_pair(0, 3));
    }
    Edit->SetEditType(etFloat);
    Edit->SetText("1.5");
    CaretToEnd();
    Press('A', 'a', VK_LCONTROL);
    EXPECT_EQ(Sel(), std::make_pair(3, 3));
}

TEST_F(KitEditTest, LengthLimitRefusesAndTabsOn) {
    Edit->SetEditType(etNumeric);
    Edit->AllowNumericNullValue = true;
    Edit->SetText("");
    Edit->LengthLimit = 3;
    Edit->TabOnFullLength = true;
    Type("123");
    EXPECT_TRUE(Other->Focused());
    Edit->SetFocus();
    Application->ProcessMessages();
    Select(1, 1);
    Type("9");
    EXPECT_EQ(Edit->GetText(), "123");
}

TEST_F(KitEditTest, ReturnTypesNothingAndCanTab) {
    std::string pressed;
    Edit->OnKeyPress = [&](TObject*, char& K) { pressed += K; };
    Edit->SetText("ab");
    CaretToEnd();
    Press(VK_RETURN, '\r');
    Press(VK_RETURN, '\r', VK_LCONTROL);
    EXPECT_EQ(Edit->GetText(), "ab");
    EXPECT_EQ(pressed.find('\r') != std::string::npos, true);
    Edit->ReturnIsTab = true;
    Press(VK_RETURN, '\r');
    EXPECT_TRUE(Other->Focused());
}

TEST_F(KitEditTest, PasteRulesByType) {
    struct Case {
        TKitEditType Type;
        bool Signed;
        const char* Start;
        const char* Clip;
        const char* Result;
    } cases[] = {
        {etString, false, "ab", "cd", "abcd"},  {etNumeric, false, "1", "abc", "1"},
        {etNumeric, false, "1", "23", "123"},   {etNumeric, false, "1", "-2", "1"},
        {etNumeric, true, "", "-2", "-2"},      {etAlphaNumeric, false, "", "abc", "abc"},
        {etAlphaNumeric, false, "", "a-b", ""}, {etRange, false, "1", "2-3", "1"},
        {etHex, false, "1", "F", "1"},          {etFloat, false, "", "2.5", "2.50"},
        {etFloat, false, "", "-2.5", ""},       {etMoney, false, "", "1234.5", "1,234.50"},
        {etUppercase, false, "", "abc", "ABC"}, {etMixedCase, false, "", "mcdonald", "McDonald"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Start) + " + " + c.Clip);
        Edit->SetEditType(etString);
        Edit->SetText("");
        Edit->SetEditType(c.Type);
        Edit->AllowNumericNullValue = true;
        Edit->Signed = c.Signed;
        Edit->SetPrecision(c.Type == etFloat || c.Type == etMoney ? 2 : 0);
        Edit->SetText(c.Start);
        CaretToEnd();
        Clipboard()->SetAsText(c.Clip);
        Changes = 0;
        Press('V', 'v', VK_LCONTROL);
        EXPECT_EQ(Edit->GetText(), c.Result);
        EXPECT_EQ(Changes, std::string(c.Result) == c.Start ? 0 : 1);
    }
}

TEST_F(KitEditTest, ClipboardEventsMayRefuse) {
    Edit->SetText("hello");
    Select(0, 5);
    Clipboard()->SetAsText("x");
    int copies = 0;
    Edit->OnClipboardCopy = [&](TObject*, const std::string& V, bool&) {
        ++copies;
        EXPECT_EQ(V, "hello");
    };
    Edit->OnClipboardCut = [](TObject*, const std::string&, bool& Allow) { Allow = false; };
    Press('X', 'x', VK_LCONTROL);
    EXPECT_EQ(Edit->GetText(), "hello");
    EXPECT_EQ(copies, 0); // a cut's copy is not a copy
    Press('C', 'c', VK_LCONTROL);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(Clipboard()->GetAsText(), "hello");
    Edit->OnClipboardPaste = [](TObject*, const std::string& V, bool& Allow) { Allow = V.size() < 3; };
    Press('V', 'v', VK_LCONTROL);
    EXPECT_EQ(Edit->GetText(), "hello");
}

TEST_F(KitEditTest, EscapeRestoresTheFocusTimeText) {
    Other->SetFocus();
    Application->ProcessMessages();
    Edit->SetText("start");
    Edit->SetFocus();
    Application->ProcessMessages();
    CaretToEnd();
    Type("xy");
    EXPECT_EQ(Edit->GetText(), "startxy");
    EXPECT_TRUE(Edit->GetModifiedState());
    Press(VK_ESCAPE, 27);
    EXPECT_EQ(Edit->GetText(), "start");
    EXPECT_FALSE(Edit->GetModifiedState());
    EXPECT_EQ(Sel(), std::make_pair(0, 5));

    Edit->SetCanUndo(false);
    CaretToEnd();
    Type("z");
    Press(VK_ESCAPE, 27);
    EXPECT_EQ(Edit->GetText(), "startz");
}

TEST_F(KitEditTest, PasswordEditHasNoUndo) {
    Edit->SetEditType(etPassword);
    EXPECT_FALSE(Edit->GetCanUndo());
    EXPECT_EQ(Edit->GetPasswordChar(), '*');
}

TEST_F(KitEditTest, FocusLossFormatsAndValidatesWithoutRecursion) {
    Edit->SetEditType(etFloat);
    Edit->SetPrecision(2);
    Edit->ShowError = true;
    int calls = 0;
    Edit->OnValueValidate = [&](TObject*, const std::string& V, bool& Valid) {
        ++calls;
        EXPECT_TRUE(Edit->ValidateValue(V)); // re-entered: valid at once
        Valid = Edit->GetValueAsFloat() < 100;
    };
    Edit->SetText("");
    CaretToEnd();
    Select(0, 4);
    Type("250");
    Other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetText(), "250.00");
    EXPECT_TRUE(Edit->GetErrorState());
    EXPECT_GT(calls, 0);
    EXPECT_EQ(Edit->GetColor(), clRed);
    // The error colour never replaced the normal one.
    Edit->SetFocus();
    Application->ProcessMessages();
    Edit->SetText("5");
    Other->SetFocus();
    Application->ProcessMessages();
    EXPECT_FALSE(Edit->GetErrorState());
    EXPECT_EQ(Edit->GetColor(), clWindow);
}

TEST_F(KitEditTest, DisablingShowsDisabledColourAndRestores) {
    Edit->SetColor(clYellow);
    Edit->SetEnabled(false);
    EXPECT_EQ(Edit->GetColor(), clSilver);
    Edit->SetEnabled(true);
    EXPECT_EQ(Edit->GetColor(), clYellow);
}

TEST_F(KitEditTest, EmptyTextShowsGreyOnlyWhileEmptyAndUnfocused) {
    Edit->SetEmptyText("type here");
    Edit->SetText("");
    auto greyPixels = [this] {
        Edit->Invalidate();
        Application->ProcessMessages();
        RECT c{};
        GetClientRect(Edit->GetHandle(), c);
        int n = 0;
        for (int y = 0; y < c.bottom; ++y)
            for (int x = 0; x < c.right; ++x)
                if ((GetWindowPixel(Edit->GetHandle(), x, y) & 0xFFFFFF) == (ColorToRGB(clGray) & 0xFFFFFF)) ++n;
        return n;
    };
    EXPECT_EQ(greyPixels(), 0); // focused
    Other->SetFocus();
    Application->ProcessMessages();
    EXPECT_GT(greyPixels(), 5);
    Edit->SetText("x");
    EXPECT_EQ(greyPixels(), 0);
}

// Each appearance setting repaints a shown edit when its value changes, and
// leaves it alone when written with the value it has.
TEST_F(KitEditTest, AppearanceSettingsRepaintOnlyOnAChange) {
    struct Case {
        const char* What;
        std::function<void()> Change, Same;
    } cases[] = {
        {"EmptyText", [&] { Edit->SetEmptyText("type here"); }, [&] { Edit->SetEmptyText("type here"); }},
        {"ErrorMarkerPos", [&] { Edit->SetErrorMarkerPos(2); }, [&] { Edit->SetErrorMarkerPos(2); }},
        {"ErrorMarkerLen", [&] { Edit->SetErrorMarkerLen(3); }, [&] { Edit->SetErrorMarkerLen(3); }},
        {"FlatLineColor", [&] { Edit->SetFlatLineColor(clRed); }, [&] { Edit->SetFlatLineColor(clRed); }},
        {"FlatParentColor", [&] { Edit->SetFlatParentColor(false); }, [&] { Edit->SetFlatParentColor(false); }},
        {"DisabledColor", [&] { Edit->SetDisabledColor(clYellow); }, [&] { Edit->SetDisabledColor(clYellow); }},
        {"DisabledBorder", [&] { Edit->SetDisabledBorder(false); }, [&] { Edit->SetDisabledBorder(false); }},
        {"SoftBorder", [&] { Edit->SetSoftBorder(true); }, [&] { Edit->SetSoftBorder(true); }},
    };
    const HWND h = Edit->GetHandle();
    RECT r{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Application->ProcessMessages();
        ASSERT_FALSE(GetUpdateRect(h, &r, false));
        c.Change();
        EXPECT_TRUE(GetUpdateRect(h, &r, false)) << "a new value repaints";
        Application->ProcessMessages();
        c.Same();
        EXPECT_FALSE(GetUpdateRect(h, &r, false)) << "the same value does not";
    }
    EXPECT_EQ(Edit->GetEmptyText(), "type here");
    EXPECT_EQ(Edit->GetErrorMarkerPos(), 2);
    EXPECT_EQ(Edit->GetErrorMarkerLen(), 3);
    EXPECT_EQ(Edit->GetFlatLineColor(), clRed);
    EXPECT_FALSE(Edit->GetFlatParentColor());
    EXPECT_FALSE(Edit->GetDisabledBorder());
    EXPECT_TRUE(Edit->GetSoftBorder());
    // A disabled edit shows a new disabled colour at once.
    Edit->SetEnabled(false);
    EXPECT_EQ(Edit->GetColor(), clYellow);
    Edit->SetDisabledColor(clAqua);
    EXPECT_EQ(Edit->GetColor(), clAqua);
    Edit->SetEnabled(true);
    EXPECT_EQ(Edit->GetColor(), clWindow);
}

TEST_F(KitEditTest, LinkLookFollowsTheText) {
    Edit->ShowURL = true;
    struct Case {
        const char* Text;
        bool Link;
    } cases[] = {{"www.example.org", true}, {"http://x", true}, {"a@b", true}, {"@abc", false}, {"plain", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Edit->SetText(c.Text);
        EXPECT_EQ(Edit->GetLinkLook(), c.Link);
        EXPECT_EQ((Edit->GetFont()->GetStyle() & fsUnderline) != 0, c.Link);
        EXPECT_EQ(Edit->GetFont()->GetColor() == clBlue, c.Link);
    }
    // Typing that makes a link turns the look on too.
    Edit->SetText("www");
    CaretToEnd();
    Type(".x");
    EXPECT_TRUE(Edit->GetLinkLook());
    std::string clicked;
    Edit->OnURLClick = [&](TObject*, const std::string& U, bool& Show) {
        clicked = U;
        Show = false;
    };
    POINT p{5, 5};
    ClientToScreen(Edit->GetHandle(), p);
    RECT r;
    GetWindowRect(Form->GetHandle(), r);
    InjectClick(Form->GetHandle(), p.x - r.left, p.y - r.top);
    Application->ProcessMessages();
    EXPECT_EQ(clicked, "www.x");
}

TEST_F(KitEditTest, FlatStyleTakesTheParentColourAndGivesItBack) {
    Other->SetFocus();
    Application->ProcessMessages();
    Form->SetColor(clBtnFace);
    Edit->SetColor(clWindow);
    Edit->SetFlatStyle(true);
    EXPECT_EQ(Edit->GetBorderStyle(), TBorderStyle::bsNone);
    EXPECT_EQ(Edit->GetColor(), clBtnFace);
    Edit->SetFlatStyle(false);
    EXPECT_EQ(Edit->GetBorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(Edit->GetColor(), clWindow);
}

// Colour (0x00BBGGRR) of a pixel of the edit's whole window, frame included.
int64_t FramePixel(HWND W, int X, int Y) {
    TWindowPixels px;
    if (!GetWindowPixels(W, px)) return -1;
    int bx = px.WindowInBuffer.left + X, by = px.WindowInBuffer.top + Y;
    if (bx < 0 || by < 0 || bx >= px.Width || by >= px.Height) return -1;
    uint32_t v = *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(px.Bits) + by * px.StrideBytes + bx * 4);
    return int64_t(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
}

TEST_F(KitEditTest, BorderOnTheWindowFrameByState) {
    Form->SetColor(clYellow);
    auto corner = [&] {
        Application->ProcessMessages();
        return FramePixel(Edit->GetHandle(), 0, 0); // a border style change makes a new window
    };
    const int64_t plain = (Other->SetFocus(), corner());
    ASSERT_GE(plain, 0);

    // Disabled: a silver frame, gone again when enabled.
    Edit->SetEnabled(false);
    EXPECT_EQ(corner(), int64_t(ColorToRGB(clSilver)));
    Edit->SetEnabled(true);
    EXPECT_EQ(corner(), plain);
    Edit->SetDisabledBorder(false);
    Edit->SetEnabled(false);
    EXPECT_EQ(corner(), plain);
    Edit->SetEnabled(true);

    // FocusBorderColor: only while focused; focus changes repaint the frame.
    Edit->FocusBorderColor = clRed;
    EXPECT_EQ(corner(), plain);
    Edit->SetFocus();
    EXPECT_EQ(corner(), int64_t(ColorToRGB(clRed)));
    Other->SetFocus();
    EXPECT_EQ(corner(), plain);
    Edit->FocusBorderColor = clNone;

    // FocusBorder: a sunken edge while the mouse is inside.
    Edit->SetFocusBorder(true);
    EXPECT_EQ(corner(), plain);
    Edit->Perform(CM_MOUSEENTER);
    EXPECT_EQ(corner(), int64_t(GetSysColor(COLOR_BTNSHADOW)));
    Edit->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(corner(), plain);
    // Flat: the parent's colour hides the frame until the mouse comes.
    Edit->SetFlatStyle(true);
    EXPECT_EQ(corner(), int64_t(ColorToRGB(clYellow)));
    Edit->Perform(CM_MOUSEENTER);
    EXPECT_EQ(corner(), int64_t(GetSysColor(COLOR_BTNSHADOW)));
}

TEST_F(KitEditTest, FocusChangesKeepTheWidth) {
    Other->SetFocus();
    Application->ProcessMessages();
    Edit->FocusWidthInc = 20;
    EXPECT_EQ(Edit->GetWidth(), 150);
    Edit->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetWidth(), 170);
    Other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetWidth(), 150);
}

TEST_F(KitEditTest, TransparentEditShowsTheParent) {
    Form->SetColor(clRed);
    Edit->SetColor(clWindow);
    Other->SetFocus();
    Edit->SetText("");
    auto redPixels = [this] {
        Edit->Invalidate();
        Application->ProcessMessages();
        return GetWindowPixel(Edit->GetHandle(), 20, 5) == int64_t(ColorToRGB(clRed));
    };
    EXPECT_FALSE(redPixels());
    Edit->SetTransparent(true);
    EXPECT_TRUE(redPixels());
    Edit->SetText("abc");
    Application->ProcessMessages();
    EXPECT_EQ(GetWindowPixel(Edit->GetHandle(), 140, 5), int64_t(ColorToRGB(clRed)));
    Edit->SetTransparent(false);
    EXPECT_FALSE(redPixels());
}

TEST_F(KitEditTest, LargeTextHintShowsTheWholeValue) {
    struct Case {
        bool Enabled;
        std::string Text;
        bool Shown;
    } cases[] = {{true, std::string(80, 'W'), true}, {true, "short", false}, {false, std::string(80, 'W'), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text + (c.Enabled ? " on" : " off"));
        Edit->HintShowLargeText = c.Enabled;
        Edit->SetText(c.Text);
        THintInfo info;
        info.HintStr = "hint";
        info.HintPos = {1, 1};
        Edit->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.HintStr, c.Shown ? c.Text : "hint");
        TPoint at = c.Shown ? Edit->ClientToScreen(TPoint{0, 0}) : TPoint{1, 1};
        EXPECT_EQ(info.HintPos.x, at.x);
        EXPECT_EQ(info.HintPos.y, at.y);
    }
}

TEST_F(KitEditTest, LoadingKeepsTheGivenHeightAndTheLabelFollowsTheFont) {
    auto* e = new TKitEdit(Form);
    e->BeginLoading();
    e->SetParent(Form);
    e->SetBounds(100, 130, 80, 40);
    e->SetLabelCaption("Name:");
    e->GetFont()->SetSize(16); // the class library would fit the height to it
    e->SetParentFont(true);
    e->EndLoading();
    EXPECT_EQ(e->GetHeight(), 40);
    ASSERT_NE(e->GetLabel(), nullptr);
    // A parent's font reaches the label with ParentFont.
    Form->GetFont()->SetSize(14);
    EXPECT_EQ(e->GetFont()->GetSize(), 14);
    EXPECT_EQ(e->GetLabel()->GetFont()->GetSize(), 14);
}

TEST_F(KitEditTest, FlatSetWhileLoadingTakesEffectWhenLoadingEnds) {
    Form->SetColor(clYellow);
    auto* e = new TKitEdit(Form);
    e->BeginLoading();
    e->SetParent(Form);
    e->SetBounds(100, 130, 80, 21);
    e->SetColor(clAqua);
    e->SetFlatStyle(true);
    EXPECT_EQ(e->GetBorderStyle(), TBorderStyle::bsSingle) << "only stored while loading";
    e->EndLoading();
    EXPECT_EQ(e->GetBorderStyle(), TBorderStyle::bsNone);
    EXPECT_EQ(e->GetColor(), clYellow);
    e->SetFlatStyle(false);
    EXPECT_EQ(e->GetBorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(e->GetColor(), clAqua) << "the colour it was loaded with is the normal one";
}

// The formatting rectangle inside the client area: flat text keeps clear of
// the underline, and without Ctl3D of the plain border.
TEST_F(KitEditTest, TextMarginsByFlatAndCtl3D) {
    struct Case {
        bool Flat, Ctl3D;
        int Left, Top, Right, Bottom; // distances from the client edges
    } cases[] = {
        {false, true, 0, 0, 0, 0},
        {true, true, 4, 3, 4, 4},
        {false, false, 2, 0, 2, 0},
        {true, false, 6, 3, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flat " << c.Flat << " ctl3d " << c.Ctl3D);
        Edit->SetCtl3D(c.Ctl3D);
        Edit->SetFlatStyle(c.Flat);
        Edit->SetBounds(100, 40, 150, 21);
        Application->ProcessMessages();
        RECT fmt{}, client{};
        SendMessage(Edit->GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fmt));
        GetClientRect(Edit->GetHandle(), client);
        EXPECT_EQ(fmt.left, c.Left);
        EXPECT_EQ(fmt.top, c.Top);
        EXPECT_EQ(client.right - fmt.right, c.Right);
        EXPECT_EQ(client.bottom - fmt.bottom, c.Bottom);
    }
    // The text itself stays clear of the flat edit's top left corner.
    Edit->SetCtl3D(true);
    Edit->SetFlatStyle(true);
    Edit->SetText("WWWW");
    Other->SetFocus();
    Application->ProcessMessages();
    Edit->Repaint();
    Application->ProcessMessages();
    const int64_t paper = GetWindowPixel(Edit->GetHandle(), 100, 2);
    int ink = 0, corner = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x) {
            bool dark = GetWindowPixel(Edit->GetHandle(), x, y) != paper;
            ink += dark;
            corner += dark && (x < 4 || y < 3);
        }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(corner, 0);
}

// A flat edit takes the parent's colour; focus loss shows the normal colour,
// and the width nudge that follows brings the parent's back.
TEST_F(KitEditTest, AFlatEditKeepsTheParentsColourThroughTheFocus) {
    Form->SetColor(clYellow);
    Other->SetFocus();
    Application->ProcessMessages();
    Edit->SetFlatStyle(true);
    Edit->SetFocus();
    Application->ProcessMessages();
    Other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Edit->GetColor(), clYellow);
    Form->SetColor(clAqua);
    Edit->SetBounds(100, 44, 150, 21);
    EXPECT_EQ(Edit->GetColor(), clAqua) << "a move applies the flat look again";
    Edit->SetFlatStyle(false);
    EXPECT_EQ(Edit->GetColor(), clWindow);
}

TEST_F(KitEditTest, TheLinkLookSurvivesTheFocus) {
    Other->SetFocus();
    Application->ProcessMessages();
    const TColor normal = Edit->GetFont()->GetColor();
    Edit->ShowURL = true;
    Edit->SetText("www.example.org");
    auto focus = [](TWinControl* C) {
        C->SetFocus();
        Application->ProcessMessages();
    };
    focus(Edit);
    EXPECT_EQ(Edit->GetFont()->GetColor(), clBlue) << "a focused link keeps URLColor";
    focus(Other);
    EXPECT_EQ(Edit->GetFont()->GetColor(), clBlue);
    focus(Edit);
    Edit->SetText("plain");
    EXPECT_EQ(Edit->GetFont()->GetColor(), normal) << "a plain text takes the normal colour";
    focus(Other);
    EXPECT_EQ(Edit->GetFont()->GetColor(), normal);
}

TEST_F(KitEditTest, TheLabelComesAndGoesWithTheEdit) {
    Edit->SetLabelCaption("Name:");
    TLabel* label = Edit->GetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->GetVisible());
    Edit->Hide();
    EXPECT_FALSE(label->GetVisible());
    Edit->Show();
    EXPECT_TRUE(label->GetVisible());
    EXPECT_FALSE(Edit->GetLabelTransparent());
    EXPECT_FALSE(label->GetTransparent());
    Edit->SetLabelTransparent(true);
    EXPECT_TRUE(label->GetTransparent());
}

} // namespace
