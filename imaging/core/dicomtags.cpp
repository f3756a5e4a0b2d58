#include "imaging/core/dicomtags.h"

#include "platform/sys/exception.h"

namespace tess {

const TRDDICOMTag& TRDDICOMTags::GetTag(int I) const {
    if (I < 0 || I >= Count()) throw EListError("List index out of bounds (" + std::to_string(I) + ")");
    return FTags[size_t(I)];
}

int TRDDICOMTags::AddTag(uint16_t Group, uint16_t Element, const std::string& VR, std::vector<uint8_t> Data,
                         int32_t Length) {
    TRDDICOMTag T;
    T.Group = Group;
    T.Element = Element;
    if (VR.size() == 2) {
        T.VR[0] = VR[0];
        T.VR[1] = VR[1];
    }
    if (Length >= 0) {
        T.Data = std::move(Data);
        T.Length = Length;
    }
    FTags.push_back(std::move(T));
    return Count() - 1;
}

void TRDDICOMTags::Assign(const TRDDICOMTags* Source) {
    if (Source == this) return;
    Clear();
    if (!Source) return;
    for (const TRDDICOMTag& S : Source->FTags) {
        TRDDICOMTag T = S;
        T.Data.clear();
        // Only the bytes the value has, then the reader's zero byte.
        if (S.Length > 0) {
            const size_t N = std::min(S.Data.size(), size_t(S.Length));
            T.Data.assign(S.Data.begin(), S.Data.begin() + long(N));
            T.Data.push_back(0);
        }
        FTags.push_back(std::move(T));
    }
}

} // namespace tess
