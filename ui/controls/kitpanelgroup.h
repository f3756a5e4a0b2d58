#pragma once
// A panel that arranges the kit panels placed in it: in rows of one or more
// columns from top to bottom, or side by side from left to right, with
// margins and gaps, and a scroll bar when they do not fit. Member panels
// call Rearrange when they collapse, expand, close, move or size.
//
// The group owns its scroll bar (a child component) and its DefaultPanel
// settings. It never frees its member panels: their owner does, and a panel
// freed or moved elsewhere simply stops being a child, so the group's panel
// list is read from its children whenever it is needed.

#include "ui/controls/kitpanel.h"

#include <memory>
#include <vector>

namespace tess {

class TScrollBar;
enum class TGroupStyle { gsVertical, gsHorizontal };

class TKitPanelGroup : public TKitPanel {
public:
    explicit TKitPanelGroup(TComponent* AOwner);
    ~TKitPanelGroup() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    int GetColumns() const { return FColumns; }
    // Values of 0 or below are ignored.
    void SetColumns(int Value);
    TGroupStyle GetGroupStyle() const { return FGroupStyle; }
    void SetGroupStyle(TGroupStyle Value);
    int GetHorzPadding() const { return FHorzPadding; }
    void SetHorzPadding(int Value);
    int GetVertPadding() const { return FVertPadding; }
    void SetVertPadding(int Value);
    bool ScrollSmooth = false;
    TKitPanelSettings* GetDefaultPanel() const { return FDefaultPanel.get(); }
    void SetDefaultPanel(TKitPanelSettings* Value);
    TScrollBar* GetScrollBar() const { return FScrollBar; }

    void Arrange();
    void Rearrange();
    void UpdateScrollBar();
    // The content extents: margins, gaps and the panels that take space.
    int GetPanelsHeight();
    int GetPanelsWidth();
    // The member panels in child order.
    std::vector<TCustomKitPanel*> Panels() const;
    void StateChanged() override;

protected:
    void Loaded() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    void WndProc(TMessage& Message) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

private:
    void ArrangeVertical();
    void ArrangeHorizontal();
    void WheelBy(int Delta);
    int FColumns = 1;
    TGroupStyle FGroupStyle = TGroupStyle::gsVertical;
    int FHorzPadding = 8, FVertPadding = 8;
    std::unique_ptr<TKitPanelSettings> FDefaultPanel;
    TScrollBar* FScrollBar = nullptr; // owned as a component
    bool FArranging = false;
    int FUpdateCount = 0;
    int FLastWidth = 0, FLastHeight = 0;
};

} // namespace tess
