// The loads that do not go through the input/output component alone, each in
// a fresh process, for timing by /usr/bin/time beside tess_loadimage:
//   loadpicture --class gdip|kitgdip|html|kit PICTURE
// loads PICTURE through that picture class (TGDIPPicture, TKitGDIPPicture,
// THTMLPicture, TKitImage);
//   loadpicture --paint FILE
// loads a layers or objects file into a vector view of 600 x 500 on a form,
// as the program shows it, then paints all of the view once. Prints the
// processor time of the load and of the paint and the picture's size on
// standard error. Exit status 0 when the picture loaded, 1 when it did not.

#include "imaging/core/bitmap.h"
#include "imaging/core/canvas.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/classlib/forms.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"
#include "tests/support/processfigures.h"
#include "ui/controls/gdippicture.h"
#include "ui/controls/gdipwrappers.h"
#include "ui/controls/kitimage.h"
#include "ui/html/htmlpicture.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace tess;
using test::ProcessSeconds;

// A picture class's load from its file; 0 x 0 when it failed.
bool LoadPicture(const std::string& Kind, const std::string& File) {
    KitSmoothGDIPInitialize();
    RDConnectUnits();
    RDGDIPInitialize();
    const double start = ProcessSeconds();
    int w = 0, h = 0;
    auto load = [&](auto&& Picture) {
        Picture.LoadFromFile(File);
        w = Picture.GetWidth(), h = Picture.GetHeight();
    };
    // A picture class may raise for a file it refuses; its size then stays 0.
    try {
        if (Kind == "gdip") load(TGDIPPicture());
        else if (Kind == "kitgdip") load(TKitGDIPPicture());
        else if (Kind == "html") load(html::THTMLPicture());
        else if (Kind == "kit") load(TKitImage());
        else {
            std::fprintf(stderr, "no picture class %s\n", Kind.c_str());
            return false;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "raised: %s\n", e.what());
    }
    std::fprintf(stderr, "load %.3f s, %d x %d\n", ProcessSeconds() - start, w, h);
    KitSmoothGDIPFinalize();
    return w > 0 && h > 0;
}

// The file loaded into a shown view of 600 x 500, then one paint of all of it.
bool LoadAndPaint(const std::string& File) {
    RDInitialize();
    InitializeForms();
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 640, 540);
    form->Show();
    auto* view = new TRododUzVect(form);
    view->SetBounds(0, 0, 600, 500);
    view->SetParent(form);
    Application->ProcessMessages();
    const double start = ProcessSeconds();
    view->GetIO()->LoadFromFile(UTF8Decode(File));
    const double loaded = ProcessSeconds();
    const bool ok = !view->GetIO()->Aborting;
    std::string reason = view->GetIO()->GetLoadFailReason();
    if (reason.empty()) reason = view->GetIO()->GetObjectsFailReason();
    std::fprintf(stderr, "load %.3f s, %s%s; %d layers, %d objects, %d x %d\n", loaded - start,
                 ok ? "loaded" : "refused: ", reason.c_str(), view->LayersCount(), view->GetObjectsCount(),
                 view->GetRDBitmap()->GetWidth(), view->GetRDBitmap()->GetHeight());
    view->Update();
    view->PaintBuffer(TRect{0, 0, view->GetViewWidth(), view->GetViewHeight()});
    std::fprintf(stderr, "paint %.3f s\n", ProcessSeconds() - loaded);
    FinalizeForms();
    RDFinalize();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::string kind, file;
    bool paint = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--class" && i + 1 < argc) kind = argv[++i];
        else if (a == "--paint") paint = true;
        else file = a;
    }
    if (file.empty() || (kind.empty() == !paint)) {
        std::fprintf(stderr, "usage: loadpicture --class gdip|kitgdip|html|kit PICTURE | --paint FILE\n");
        return 2;
    }
    return (paint ? LoadAndPaint(file) : LoadPicture(kind, file)) ? 0 : 1;
}
