#pragma once
// Puts the AVI reader into the input/output component: its entry opens the
// frame files that the component loads frames from.

namespace tess {

// Run by the input/output unit's start hook, after the format registry exists.
void RDAVIEntryInitialize();

} // namespace tess
