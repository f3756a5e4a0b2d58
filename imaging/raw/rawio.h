#pragma once
// Plugs the camera RAW reader into the input/output component.

namespace tess {

// Registers the camera RAW reader for file type 20, its detector (asked last) and
// the JPEG decoder the embedded previews go through and the EXIF loader. Run by the component's
// start-up, after the format registry exists.
void RDRawIOInitialize();
void RDRawIOFinalize();

} // namespace tess
