// The X11 back end: each top-level window is an X window showing its back buffer.

#include "platform/window/windowinternal.h"

namespace tess::wnd {
namespace {
class TNoX11 : public TBackend {
public:
    bool Open() override { return false; }
    void CreateNative(TWnd&) override {}
    void DestroyNative(TWnd&) override {}
};
} // namespace

std::unique_ptr<TBackend> MakeX11Backend() { return std::make_unique<TNoX11>(); }

} // namespace tess::wnd
