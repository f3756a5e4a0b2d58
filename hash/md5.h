#pragma once
// MD5 message digest (RFC 1321).

#include "hash/hash.h"

#include <cstdint>

namespace tess {

class TDG_md5 : public TDG_hash {
public:
    explicit TDG_md5(TComponent* AOwner) : TDG_hash(AOwner) {}
    ~TDG_md5() override;

    int GetId() const override { return 16; }
    std::string GetAlgorithm() const override { return "MD5"; }
    int GetHashSize() const override { return 128; }
    // True when the two RFC 1321 test messages "abc" and the alphabet hash correctly.
    bool SelfTest() const override;

    void Init() override;
    void Final(void* Digest) override;
    void Wipe() override;
    void Update(const void* Buffer, uint64_t Size) override;

private:
    void Compress(const uint8_t* Block);

    uint32_t FLenHi = 0;
    uint32_t FLenLo = 0;
    uint32_t FIndex = 0;
    uint32_t FCurrentHash[4] = {};
    // Bytes beyond FIndex are always zero.
    uint8_t FHashBuffer[64] = {};
};

} // namespace tess
