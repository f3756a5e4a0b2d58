#pragma once
// The abstract base of the image views: border, background colour, resolution,
// paint locks, and the listeners told when the view's image object is replaced
// or the view goes. The view owns the listener records; a listener's handle is
// a number that is never reused, so a stale handle removes nothing. The slots a
// descendant must fill raise EAbstractError on the base.

#include "imaging/io/ioview.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/edits.h"

#include <cstdint>
#include <vector>

namespace tess {

class TBitmap;
class TRDBitmap;

class TRDView : public TCustomControl {
public:
    explicit TRDView(TComponent* AOwner);
    ~TRDView() override;

    TColor GetBackground() const { return Background; }
    virtual void SetBackground(TColor Value) { Background = Value; }
    virtual TBitmap* GetTBitmap() { return nullptr; }
    virtual TRDBitmap* GetRDBitmap() { return nullptr; }
    virtual TRDBitmap* GetAlphaChannel();
    virtual bool HasAlphaChannel();
    virtual void RemoveAlphaChannel(bool Merge);
    virtual void LockPaint();
    virtual int UnlockPaint();
    virtual int ReleaseLockPaint();
    virtual void SetDPIX(int Value) {
        if (Value != 0) DPIX = Value;
    }
    virtual void SetDPIY(int Value) {
        if (Value != 0) DPIY = Value;
    }
    virtual void SetDPI(int X, int Y) {
        SetDPIX(X);
        SetDPIY(Y);
    }
    int GetDPIX() const { return DPIX; }
    int GetDPIY() const { return DPIY; }
    virtual void ImageChange() {}
    // Calls the listeners registered when the walk starts, first registered first.
    virtual void CallBitmapChangeEvents();
    // -1 (no registration) while the view is being destroyed.
    int32_t AddBitmapChangeEvent(TRDBitmapChangeEvent Event);
    // A negative or unknown handle is ignored.
    void RemoveBitmapChangeEvent(int32_t Handle);
    int GetBitmapChangeEventCount() const { return int(FListeners.size()); }

    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // The class library's Ctl3D; a bordered view's window is made again.
    void SetCtl3D(bool Value);

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;

    TColor Background = clBtnFace;
    int DPIX = 0, DPIY = 0;

private:
    struct TListener {
        int32_t Handle;
        TRDBitmapChangeEvent Event;
    };
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    std::vector<TListener> FListeners;
    int32_t FNextHandle = 1;
    bool FClosing = false;
};

} // namespace tess
