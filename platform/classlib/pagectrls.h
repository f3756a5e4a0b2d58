#pragma once
// The page control with its tab sheets, and the up-down control, in their
// smallest form: a row of tabs over one shown sheet, changed by a click on a
// tab (OnChanging may refuse, OnChange follows); two arrow buttons that step
// a position within Min..Max and show it in an associated edit. Setting the
// active page or the position in code fires no event.

#include "platform/classlib/controls.h"

#include <functional>
#include <vector>

namespace tess {

class TPageControl;

class TTabSheet : public TCustomControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* GetPageControl() const { return FPageControl; }
    // Parents the sheet on the page control and appends it to its pages.
    void SetPageControl(TPageControl* Value);
    bool GetTabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    int GetPageIndex() const;

protected:
    void Paint() override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TCustomControl {
public:
    static constexpr int TabHeight = 20;

    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const { return int(FPages.size()); }
    TTabSheet* Pages(int Index) const { return FPages.at(size_t(Index)); }
    TTabSheet* GetActivePage() const { return FActive; }
    // A sheet of another control, or null, shows no sheet.
    void SetActivePage(TTabSheet* Value);
    int GetActivePageIndex() const { return FActive ? FActive->GetPageIndex() : -1; }
    void SetActivePageIndex(int Index);
    // Where the sheets go: the client area below the tabs, inside the frame.
    TRect GetDisplayRect();
    // The tab of a page whose tab is shown; an empty rectangle otherwise.
    TRect TabRect(int Index);
    // The page whose tab holds the point, or -1.
    int IndexOfTabAt(int X, int Y);

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Resize() override;

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void PlaceSheets();
    int TabWidth(const std::string& Caption);

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActive = nullptr;
};

enum class TUDBtnType { btNext, btPrev };

class TUpDown : public TCustomControl {
public:
    explicit TUpDown(TComponent* AOwner);
    ~TUpDown() override;
    int GetMin() const { return FMin; }
    int GetMax() const { return FMax; }
    void SetMin(int Value);
    void SetMax(int Value);
    int GetPosition() const { return FPosition; }
    // Clamped to Min..Max; the associated edit shows it.
    void SetPosition(int Value);
    int Increment = 1;
    // Past an end, go round to the other.
    bool Wrap = false;
    TWinControl* GetAssociate() const { return FAssociate; }
    // Sits at the right of Value with its height; its text shows the position.
    void SetAssociate(TWinControl* Value);
    // One step, as a click on an arrow does; the edit's number is read first.
    void Step(TUDBtnType Button);

    std::function<void(TObject* Sender, TUDBtnType Button)> OnClick;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void ShowPosition();
    int FMin = 0, FMax = 100, FPosition = 0;
    TWinControl* FAssociate = nullptr;
};

} // namespace tess
