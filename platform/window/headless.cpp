// The headless back end: top-level windows exist only as their back buffers.
// Tests read the pixels and feed input through the injection calls.

#include "platform/window/windowinternal.h"

namespace tess::wnd {
namespace {

class THeadless : public TBackend {
public:
    bool Open() override { return true; }
    void CreateNative(TWnd& W) override { W.Top->Native = ++FNext; }
    void DestroyNative(TWnd& W) override { W.Top->Native = 0; }

private:
    uint64_t FNext = 0;
};

} // namespace

std::unique_ptr<TBackend> MakeHeadlessBackend() { return std::make_unique<THeadless>(); }

} // namespace tess::wnd
