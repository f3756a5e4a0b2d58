#include "imaging/core/defaults.h"

#include "imaging/core/startcode.h"

namespace tess {

TRDGrayWeights RDGrayWeights = {21, 71, 8};
uint8_t RDDialogsBackground = rdbNone;

RD_START_CODE void RDDefsInitialize() {
    RDGrayWeights = {21, 71, 8};
    RDDialogsBackground = rdbNone;
}

void RDDefsFinalize() {}

} // namespace tess
