#pragma once
// Objects and layers files as the input/output component loads them: content
// detection of the three types (ioobjects.h) and their loads into a view, or
// through a temporary vector view into an image. The library's start-up hands
// the loads to the component and runs RDIOObjectsInitialize with its unit.

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

class TStream;
class TRDBitmap;
class TRDIOView;
class TRododUzVect;

// An Int32 offset within the stream, a layers stream after it and an RDV
// stream at the offset; the position is restored.
bool RDTryAllStream(TStream* Stream);
// Installs the detectors of the three types.
void RDIOObjectsInitialize();

// Into View when it can hold them; else merged and drawn into Image through a
// temporary vector view, ThroughImage set. A file that cannot be read, or
// objects too large for an image, leave the image and the view as they were
// and answer false with Reason.
bool RDLoadObjectsFromFile(TRDIOView* View, TRDBitmap* Image, const std::string& FileName, int32_t FileType,
                           bool& ThroughImage, std::string& Reason);
// Only into a view that can hold them; without one nothing is read.
bool RDLoadObjectsFromStream(TRDIOView* View, TStream* Stream, int32_t FileType, std::string& Reason);
// Whether View's objects draw on a picture of its image within the load's
// meter (the picture is dropped); true outside a load. False with the reason.
bool RDVectDrawingAllowed(TRododUzVect* View, std::string& Reason);
// Whether the objects that Load reads into a view of its own (with their
// layers) draw over its image within the load's meter; the view is dropped.
bool RDVectAllDrawingAllowed(TRododUzVect* View, const std::function<bool(TRododUzVect*)>& Load, std::string& Reason);

} // namespace tess
