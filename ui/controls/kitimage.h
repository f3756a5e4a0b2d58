#pragma once
// A panel's background picture: keeps the image file's bytes exactly as
// loaded (saved back unchanged) and decodes them with the system picture
// loader, so any format it reads can serve. Width and height are the
// picture's size at 96 dpi; 0 without a picture. LoadFromFile swallows every
// failure and leaves the image empty; LoadFromStream raises Exception with
// the loader's reason. OnChange (inherited) fires after a load or a clear.

#include "platform/classlib/graphics.h"
#include "platform/classlib/olepicture.h"
#include "platform/sys/stream.h"

#include <memory>
#include <string>

namespace tess {

class TKitImage : public TGraphic {
public:
    TKitImage();
    ~TKitImage() override;
    std::unique_ptr<TGraphic> NewSameClass() const override { return std::make_unique<TKitImage>(); }

    // Null clears and fires OnChange; a non-empty TKitImage is copied and decoded.
    void Assign(TPersistent* Source) override;
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    bool GetEmpty() const override { return FEmpty; }
    int GetWidth() const override;
    int GetHeight() const override;
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void LoadFromFile(const std::string& FileName);
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // The stored form's picture data: a load without OnChange.
    void ReadData(TStream* Stream);

private:
    void Decode();
    void Take(TStream* Stream);
    std::unique_ptr<TMemoryStream> FData;
    std::unique_ptr<IPicture> FPicture;
    bool FEmpty = true;
};

} // namespace tess
