#include "imaging/core/defaults.h"

namespace tess {

TRDGrayWeights RDGrayWeights = {21, 71, 8};
uint8_t RDDialogsBackground = rdbNone;

void RDDefsInitialize() {
    RDGrayWeights = {21, 71, 8};
    RDDialogsBackground = rdbNone;
}

void RDDefsFinalize() {}

} // namespace tess
