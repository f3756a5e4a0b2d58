#pragma once
// The load meter lives below the platform's drawing, which pays it too.
#include "platform/sys/loadmeter.h"
