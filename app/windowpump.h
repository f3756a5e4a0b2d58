#pragma once
// The message pump a waiting conversion run services: the window system's loop
// on the calling thread.

#include "app/processrunner.h"

namespace tess {

// Waits on the loop's descriptors and its next timer; processes messages
// through the application (or straight from the queue before it exists). A
// quit that arrives meanwhile is passed on to the loop around the wait, as
// platform/window/messagepump.h has it.
TMessagePump WindowMessagePump();

} // namespace tess
