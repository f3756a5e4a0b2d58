#pragma once
// Base of the hash components: a digest fed incrementally from buffers, strings
// and streams.

#include "platform/classlib/component.h"
#include "platform/sys/exception.h"

#include <cstdint>
#include <string>

namespace tess {

class TStream;

class EDG_hash : public Exception {
public:
    using Exception::Exception;
};

class TDG_hash : public TComponent {
public:
    explicit TDG_hash(TComponent* AOwner) : TComponent(AOwner) {}
    ~TDG_hash() override;

    virtual int GetId() const { return -1; }
    virtual std::string GetAlgorithm() const { return {}; }
    // Digest size in bits.
    virtual int GetHashSize() const { return -1; }
    virtual bool SelfTest() const { return false; }

    virtual void Init() {}
    // Writes GetHashSize()/8 bytes into Digest and wipes the state.
    virtual void Final(void* /*Digest*/) {}
    virtual void Wipe() {}
    virtual void Update(const void* /*Buffer*/, uint64_t /*Size*/) {}

    // Hashes up to Size bytes from the stream's position; a shorter stream
    // contributes only what it has.
    void UpdateStream(TStream* Stream, uint64_t Size);
    // Hashes the text's bytes, without a terminator.
    void UpdateString(const std::string& Text);

    // The stored property values of a window definition load without effect.
    void SetId(int) {}
    void SetAlgorithm(const std::string&) {}
    void SetHashSize(int) {}

protected:
    bool FInitialized = false;
};

// Digest bytes as hexadecimal text.
std::string DigestToHex(const uint8_t* Digest, size_t Length, bool UpperCase = false);

} // namespace tess
