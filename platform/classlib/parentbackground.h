#pragma once
// Paints what a control's parent shows under the control (its background and
// its own drawing, not its other windowed children) into DC, whose origin is
// the control's top-left corner: how a control drawn "transparent" shows its
// parent. A parent that, while painting, asks again for the same control is
// not asked twice (nested transparent controls cannot recurse). The DC's
// state is restored whatever the parent does. Nothing raises.

#include "platform/classlib/controls.h"

namespace tess {

void PaintParentBackground(TControl* Control, HDC DC);

} // namespace tess
