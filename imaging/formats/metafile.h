#pragma once
// Recognising enhanced and standard (optionally placeable) Windows metafiles
// by their headers. Both detectors put the position back, and a stream too
// short to hold the header they examine is not a metafile. The component
// draws metafiles loaded by file name (ImportMetafileFromFile); a stream of
// one has no load of its own and fails.

namespace tess {

class TStream;

// A header record (type 1) with the " EMF" signature at offset 40.
bool RDTryEMFStream(TStream* Stream);
// A memory metafile header (type 1, 9 words, no parameters), after the 22-byte
// placeable header when the stream begins with one.
bool RDTryWMFStream(TStream* Stream);

// Puts both detectors in the component's detection slots and registers the
// metafile rows' stream loads, which fail with the aborting flag.
void RDMetafileIOInitialize();

} // namespace tess
