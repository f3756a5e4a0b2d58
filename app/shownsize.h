#pragma once
// The size the program's labels give of the file a view shows: the main
// window's label under its view and the preview window's size label tell it
// alike. The view is borrowed; nothing is loaded or changed.

#include <string>

namespace tess {

class TRododUzView;

struct TShownSize {
    int Width = 0, Height = 0;
};

// A layers file is as large as its base layer, whichever layer is current; a
// preview decoded at a reduced scale reports the picture's own size.
TShownSize ShownFileSize(TRododUzView* View);
// "3000 x 2000 pixels".
std::string PixelSizeCaption(TShownSize Size);

} // namespace tess
