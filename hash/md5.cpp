#include "hash/md5.h"

#include "platform/sys/byteorder.h"

#include <cstring>

namespace tess {

namespace {

inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The four auxiliary functions of the four rounds.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a = b + Rol(a + Fn(b, c, d) + x + t, s);
}

// G split in two independent halves shortens the dependency chain on b.
template <>
inline void Step<G>(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s) {
    a += x + t + (~d & c);
    a += d & b;
    a = b + Rol(a, s);
}

void SecureZero(void* p, size_t n) {
    // volatile so the compiler keeps the clearing of key material.
    volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
    while (n--) *v++ = 0;
}

} // namespace

TDG_md5::~TDG_md5() {
    if (FInitialized) Wipe();
}

void TDG_md5::Init() {
    Wipe();
    FCurrentHash[0] = 0x67452301;
    FCurrentHash[1] = 0xEFCDAB89;
    FCurrentHash[2] = 0x98BADCFE;
    FCurrentHash[3] = 0x10325476;
    FInitialized = true;
}

void TDG_md5::Wipe() {
    FLenHi = 0;
    FLenLo = 0;
    FIndex = 0;
    SecureZero(FHashBuffer, sizeof FHashBuffer);
    SecureZero(FCurrentHash, sizeof FCurrentHash);
    FInitialized = false;
}

void TDG_md5::Update(const void* Buffer, uint64_t Size) {
    if (!FInitialized) throw EDG_hash("Hash not initialized");
    if (Size == 0) return;
    // The length in bits is kept modulo 2^64 in two halves.
    uint32_t bitsLo = static_cast<uint32_t>(Size << 3);
    FLenHi += static_cast<uint32_t>(Size >> 29);
    FLenLo += bitsLo;
    if (FLenLo < bitsLo) ++FLenHi;

    auto* p = static_cast<const uint8_t*>(Buffer);
    if (FIndex != 0) {
        uint64_t room = 64 - FIndex;
        if (Size < room) {
            std::memcpy(FHashBuffer + FIndex, p, static_cast<size_t>(Size));
            FIndex += static_cast<uint32_t>(Size);
            return;
        }
        std::memcpy(FHashBuffer + FIndex, p, static_cast<size_t>(room));
        Compress(FHashBuffer);
        std::memset(FHashBuffer, 0, sizeof FHashBuffer);
        FIndex = 0;
        p += room;
        Size -= room;
    }
    // Whole blocks straight from the caller's buffer.
    for (; Size >= 64; p += 64, Size -= 64) Compress(p);
    if (Size > 0) {
        std::memcpy(FHashBuffer, p, static_cast<size_t>(Size));
        FIndex = static_cast<uint32_t>(Size);
    }
}

void TDG_md5::Final(void* Digest) {
    if (!FInitialized) throw EDG_hash("Hash not initialized");
    FHashBuffer[FIndex] = 0x80;
    if (FIndex >= 56) {
        Compress(FHashBuffer);
        std::memset(FHashBuffer, 0, sizeof FHashBuffer);
    }
    StoreLE32(FHashBuffer + 56, FLenLo);
    StoreLE32(FHashBuffer + 60, FLenHi);
    Compress(FHashBuffer);
    auto* out = static_cast<uint8_t*>(Digest);
    for (int i = 0; i < 4; ++i) StoreLE32(out + 4 * i, FCurrentHash[i]);
    Wipe();
}

bool TDG_md5::SelfTest() const {
    static constexpr uint8_t kAbc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                         0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    static constexpr uint8_t kAlphabet[16] = {0xc3, 0xfc, 0xd3, 0xd7, 0x61, 0x92, 0xe4, 0x00,
                                              0x7d, 0xfb, 0x49, 0x6c, 0xca, 0x67, 0xe1, 0x3b};
    TDG_md5 md5(nullptr);
    uint8_t digest[16];
    md5.Init();
    md5.UpdateString("abc");
    md5.Final(digest);
    bool ok = std::memcmp(digest, kAbc, 16) == 0;
    md5.Init();
    md5.UpdateString("abcdefghijklmnopqrstuvwxyz");
    md5.Final(digest);
    return ok && std::memcmp(digest, kAlphabet, 16) == 0;
}

void TDG_md5::Compress(const uint8_t* Block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE32(Block + 4 * i);
    uint32_t a = FCurrentHash[0], b = FCurrentHash[1], c = FCurrentHash[2], d = FCurrentHash[3];

    Step<F>(a, b, c, d, x[0], 0xd76aa478, 7);
    Step<F>(d, a, b, c, x[1], 0xe8c7b756, 12);
    Step<F>(c, d, a, b, x[2], 0x242070db, 17);
    Step<F>(b, c, d, a, x[3], 0xc1bdceee, 22);
    Step<F>(a, b, c, d, x[4], 0xf57c0faf, 7);
    Step<F>(d, a, b, c, x[5], 0x4787c62a, 12);
    Step<F>(c, d, a, b, x[6], 0xa8304613, 17);
    Step<F>(b, c, d, a, x[7], 0xfd469501, 22);
    Step<F>(a, b, c, d, x[8], 0x698098d8, 7);
    Step<F>(d, a, b, c, x[9], 0x8b44f7af, 12);
    Step<F>(c, d, a, b, x[10], 0xffff5bb1, 17);
    Step<F>(b, c, d, a, x[11], 0x895cd7be, 22);
    Step<F>(a, b, c, d, x[12], 0x6b901122, 7);
    Step<F>(d, a, b, c, x[13], 0xfd987193, 12);
    Step<F>(c, d, a, b, x[14], 0xa679438e, 17);
    Step<F>(b, c, d, a, x[15], 0x49b40821, 22);

    Step<G>(a, b, c, d, x[1], 0xf61e2562, 5);
    Step<G>(d, a, b, c, x[6], 0xc040b340, 9);
    Step<G>(c, d, a, b, x[11], 0x265e5a51, 14);
    Step<G>(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    Step<G>(a, b, c, d, x[5], 0xd62f105d, 5);
    Step<G>(d, a, b, c, x[10], 0x02441453, 9);
    Step<G>(c, d, a, b, x[15], 0xd8a1e681, 14);
    Step<G>(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    Step<G>(a, b, c, d, x[9], 0x21e1cde6, 5);
    Step<G>(d, a, b, c, x[14], 0xc33707d6, 9);
    Step<G>(c, d, a, b, x[3], 0xf4d50d87, 14);
    Step<G>(b, c, d, a, x[8], 0x455a14ed, 20);
    Step<G>(a, b, c, d, x[13], 0xa9e3e905, 5);
    Step<G>(d, a, b, c, x[2], 0xfcefa3f8, 9);
    Step<G>(c, d, a, b, x[7], 0x676f02d9, 14);
    Step<G>(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    Step<H>(a, b, c, d, x[5], 0xfffa3942, 4);
    Step<H>(d, a, b, c, x[8], 0x8771f681, 11);
    Step<H>(c, d, a, b, x[11], 0x6d9d6122, 16);
    Step<H>(b, c, d, a, x[14], 0xfde5380c, 23);
    Step<H>(a, b, c, d, x[1], 0xa4beea44, 4);
    Step<H>(d, a, b, c, x[4], 0x4bdecfa9, 11);
    Step<H>(c, d, a, b, x[7], 0xf6bb4b60, 16);
    Step<H>(b, c, d, a, x[10], 0xbebfbc70, 23);
    Step<H>(a, b, c, d, x[13], 0x289b7ec6, 4);
    Step<H>(d, a, b, c, x[0], 0xeaa127fa, 11);
    Step<H>(c, d, a, b, x[3], 0xd4ef3085, 16);
    Step<H>(b, c, d, a, x[6], 0x04881d05, 23);
    Step<H>(a, b, c, d, x[9], 0xd9d4d039, 4);
    Step<H>(d, a, b, c, x[12], 0xe6db99e5, 11);
    Step<H>(c, d, a, b, x[15], 0x1fa27cf8, 16);
    Step<H>(b, c, d, a, x[2], 0xc4ac5665, 23);

    Step<I>(a, b, c, d, x[0], 0xf4292244, 6);
    Step<I>(d, a, b, c, x[7], 0x432aff97, 10);
    Step<I>(c, d, a, b, x[14], 0xab9423a7, 15);
    Step<I>(b, c, d, a, x[5], 0xfc93a039, 21);
    Step<I>(a, b, c, d, x[12], 0x655b59c3, 6);
    Step<I>(d, a, b, c, x[3], 0x8f0ccc92, 10);
    Step<I>(c, d, a, b, x[10], 0xffeff47d, 15);
    Step<I>(b, c, d, a, x[1], 0x85845dd1, 21);
    Step<I>(a, b, c, d, x[8], 0x6fa87e4f, 6);
    Step<I>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    Step<I>(c, d, a, b, x[6], 0xa3014314, 15);
    Step<I>(b, c, d, a, x[13], 0x4e0811a1, 21);
    Step<I>(a, b, c, d, x[4], 0xf7537e82, 6);
    Step<I>(d, a, b, c, x[11], 0xbd3af235, 10);
    Step<I>(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    Step<I>(b, c, d, a, x[9], 0xeb86d391, 21);

    FCurrentHash[0] += a;
    FCurrentHash[1] += b;
    FCurrentHash[2] += c;
    FCurrentHash[3] += d;
}

} // namespace tess
