#pragma once
// A stand-in visual-style library for the tests of themed drawing: while a
// TFakeTheme lives, the theme binding answers "active", opens theme data for
// the classes in Classes, and records each background drawn (filling its
// rectangle with the part's colour so that pixels show where it went).

#include "platform/gdi/gdi.h"
#include "platform/sys/sysversion.h"

#include <deque>
#include <string>
#include <vector>

namespace tess::test {

struct TThemeDraw {
    std::wstring Class;
    int Part = 0, State = 0;
    RECT Rect{};
};

class TFakeTheme {
public:
    explicit TFakeTheme(bool Active = true, std::vector<std::wstring> Classes = {L"button", L"combobox"}) {
        Me() = this;
        FActive = Active;
        FClasses = std::move(Classes);
        FBinding.IsThemeActive = [] { return BOOL(Me()->FActive); };
        FBinding.OpenThemeData = [](HWND, const wchar_t* Class) -> HTHEME {
            for (const std::wstring& c : Me()->FClasses)
                if (c == Class) {
                    Me()->FOpen.push_back(c);
                    return &Me()->FOpen.back();
                }
            return nullptr;
        };
        FBinding.DrawThemeBackground = [](HTHEME Theme, HDC dc, int Part, int State, const RECT* R,
                                          const RECT*) -> long {
            Me()->Draws.push_back({*static_cast<std::wstring*>(Theme), Part, State, *R});
            HBRUSH b = CreateSolidBrush(PartColour);
            FillRect(dc, R, b);
            DeleteObject(b);
            return 0;
        };
        FBinding.CloseThemeData = [](HTHEME) -> long {
            ++Me()->Closed;
            return 0;
        };
        SetThemeBinding(&FBinding);
    }
    ~TFakeTheme() {
        SetThemeBinding(nullptr);
        Me() = nullptr;
    }
    TFakeTheme(const TFakeTheme&) = delete;
    TFakeTheme& operator=(const TFakeTheme&) = delete;

    static constexpr COLORREF PartColour = 0x00FF00; // lime
    std::vector<TThemeDraw> Draws;
    int Closed = 0;

private:
    static TFakeTheme*& Me() {
        static TFakeTheme* me = nullptr;
        return me;
    }
    bool FActive = true;
    std::vector<std::wstring> FClasses;
    std::deque<std::wstring> FOpen; // a handle points at its entry, which stays put
    TThemeBinding FBinding;
};

} // namespace tess::test
