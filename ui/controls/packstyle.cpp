#include "ui/controls/packstyle.h"

#include "platform/sys/object.h"

namespace tess {

IPackStyle* QueryPackStyle(TObject* Component) { return dynamic_cast<IPackStyle*>(Component); }

} // namespace tess
