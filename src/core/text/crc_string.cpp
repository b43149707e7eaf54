#include "core/text/crc_string.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CRC_HAVE_CARRYLESS_KERNEL 1
#else
#define CRC_HAVE_CARRYLESS_KERNEL 0
#endif

using crc_detail::kTables;

namespace {

// Tables for sixteen bytes a step. slice[k][i] is the register after byte i
// has gone through the table and then k zero bytes have followed it; slice[0]
// is the byte table itself. Because the register shifts left (most significant
// bit first), a step folds the register into the next four input words read
// big-endian and looks each of the sixteen bytes up in the table of its
// distance from the end of the step.
constexpr int kSlices = 16;

struct SliceTables {
  uint32_t slice[kSlices][256];
};

constexpr SliceTables MakeSliceTables() {
  SliceTables t{};
  for (uint32_t i = 0; i < 256; ++i) t.slice[0][i] = kTables.crc[i];
  for (int k = 1; k < kSlices; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t r = t.slice[k - 1][i];
      t.slice[k][i] = (r << 8) ^ kTables.crc[r >> 24];
    }
  }
  return t;
}

constexpr SliceTables kSlice = MakeSliceTables();

inline uint32_t LoadBigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Four bytes of a word, looked up at distances base + 3 .. base.
inline uint32_t Fold(uint32_t word, int base) {
  return kSlice.slice[base + 3][word >> 24] ^ kSlice.slice[base + 2][(word >> 16) & 0xFF] ^
         kSlice.slice[base + 1][(word >> 8) & 0xFF] ^ kSlice.slice[base][word & 0xFF];
}

// Runs the register over `length` bytes, sixteen at a time.
uint32_t RunTables(uint32_t r, const unsigned char* p, size_t length) {
  while (length >= 16) {
    const uint32_t w0 = r ^ LoadBigEndian32(p);
    const uint32_t w1 = LoadBigEndian32(p + 4);
    const uint32_t w2 = LoadBigEndian32(p + 8);
    const uint32_t w3 = LoadBigEndian32(p + 12);
    r = Fold(w0, 12) ^ Fold(w1, 8) ^ Fold(w2, 4) ^ Fold(w3, 0);
    p += 16;
    length -= 16;
  }
  for (; length > 0; --length, ++p) r = (r << 8) ^ kTables.crc[(r >> 24) ^ *p];
  return r;
}

// Lower-cases the ASCII capitals among eight bytes at once, as the lower-case
// table does a byte at a time: a byte gets 0x20 added exactly when it lies in
// 'A'..'Z' (bytes from 0x80 up never match).
inline uint64_t LowerEight(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t low7 = w & ~kHigh;
  const uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;    // top bit set from 'A'
  const uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;  // top bit set above 'Z'
  const uint64_t capital = (atLeastA & ~aboveZ) & ~w & kHigh;
  return w | (capital >> 2);
}

#if CRC_HAVE_CARRYLESS_KERNEL

// x^n modulo the polynomial (x^32 + 0x04C11DB7), as the 32 low coefficients.
constexpr uint64_t PowerOfXMod(unsigned n) {
  uint64_t r = 1;  // x^0
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
  }
  return r;
}

constexpr long long kFold512[2] = {static_cast<long long>(PowerOfXMod(512)),
                                   static_cast<long long>(PowerOfXMod(576))};
constexpr long long kFold384[2] = {static_cast<long long>(PowerOfXMod(384)),
                                   static_cast<long long>(PowerOfXMod(448))};
constexpr long long kFold256[2] = {static_cast<long long>(PowerOfXMod(256)),
                                   static_cast<long long>(PowerOfXMod(320))};
constexpr long long kFold128[2] = {static_cast<long long>(PowerOfXMod(128)),
                                   static_cast<long long>(PowerOfXMod(192))};

#define CRC_CARRYLESS_TARGET __attribute__((target("pclmul,ssse3")))

// 16 bytes of the stream as a polynomial: the first byte in the top bits.
CRC_CARRYLESS_TARGET inline __m128i LoadBlock(const unsigned char* q) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), reverse);
}

// a x^d + next, where k holds x^d mod P in its low half and x^(d+64) mod P in
// its high half.
CRC_CARRYLESS_TARGET inline __m128i FoldBlock(__m128i a, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00)),
                       next);
}

// The register over a run of 16-byte blocks, folded with carry-less
// multiplication. Seen as a polynomial (the first bit of the stream the
// highest coefficient), a 128-bit accumulator A = H x^64 + L moved d bits
// further along the stream is A x^d, which is congruent modulo the polynomial
// to H (x^(d+64) mod P) + L (x^d mod P): at most 96 bits, so an accumulator
// never grows past 128 bits. Four accumulators run side by side, 64 bytes a
// step, and are folded into one at the end. The register's value is the
// remainder of the accumulator times x^32, which the byte tables give by
// running a register of 0 over the accumulator's 16 bytes.
//
// Needs at least 64 bytes; returns the register after the largest multiple of
// 16 bytes and sets `done` to that count.
CRC_CARRYLESS_TARGET uint32_t RunCarryless(uint32_t r, const unsigned char* p, size_t length, size_t* done) {
  const __m128i k512 = _mm_set_epi64x(kFold512[1], kFold512[0]);
  const __m128i k384 = _mm_set_epi64x(kFold384[1], kFold384[0]);
  const __m128i k256 = _mm_set_epi64x(kFold256[1], kFold256[0]);
  const __m128i k128 = _mm_set_epi64x(kFold128[1], kFold128[0]);

  // The register joins the stream's first 32 bits.
  __m128i a0 = _mm_xor_si128(LoadBlock(p), _mm_set_epi32(static_cast<int>(r), 0, 0, 0));
  __m128i a1 = LoadBlock(p + 16);
  __m128i a2 = LoadBlock(p + 32);
  __m128i a3 = LoadBlock(p + 48);
  size_t at = 64;
  for (; at + 64 <= length; at += 64) {
    a0 = FoldBlock(a0, k512, LoadBlock(p + at));
    a1 = FoldBlock(a1, k512, LoadBlock(p + at + 16));
    a2 = FoldBlock(a2, k512, LoadBlock(p + at + 32));
    a3 = FoldBlock(a3, k512, LoadBlock(p + at + 48));
  }
  __m128i a = FoldBlock(a0, k384, FoldBlock(a1, k256, FoldBlock(a2, k128, a3)));
  for (; at + 16 <= length; at += 16) a = FoldBlock(a, k128, LoadBlock(p + at));

  alignas(16) unsigned char bytes[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(a, reverse));
  *done = at;
  return RunTables(0, bytes, 16);
}

bool HasCarrylessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return has;
}

#endif

}  // namespace

uint32_t crc_detail::CrcBufferTables(uint32_t seed, size_t length, const void* bytes) {
  if (bytes == nullptr || length == 0) return seed;
  return ~RunTables(~seed, static_cast<const unsigned char*>(bytes), length);
}

uint32_t CrcString(uint32_t seed, const char* text) {
  if (text == nullptr || *text == '\0') return seed;
  uint32_t r = ~seed;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t length = std::strlen(text);
  // Eight characters a step, lower-cased together, then the slice tables.
  for (; length >= 8; length -= 8, p += 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    word = LowerEight(word);
    unsigned char lowered[8];
    std::memcpy(lowered, &word, 8);
    r = Fold(r ^ LoadBigEndian32(lowered), 4) ^ Fold(LoadBigEndian32(lowered + 4), 0);
  }
  for (; length > 0; --length, ++p) r = (r << 8) ^ kTables.crc[(r >> 24) ^ kTables.lower[*p]];
  return ~r;
}

uint32_t CrcBuffer(uint32_t seed, size_t length, const void* bytes) {
  if (bytes == nullptr || length == 0) return seed;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  uint32_t r = ~seed;
#if CRC_HAVE_CARRYLESS_KERNEL
  if (length >= 64 && HasCarrylessMultiply()) {
    size_t done = 0;
    r = RunCarryless(r, p, length, &done);
    p += done;
    length -= done;
  }
#endif
  return ~RunTables(r, p, length);
}

void MakeNameKey(NameKey& key, const char* text) { key = text ? CrcString(0, text) : 0; }

void ExtendNameKey(NameKey& key, const char* text) { key = CrcString(key, text); }

void MakeBufferKey(NameKey& key, size_t length, const void* bytes) {
  key = bytes ? CrcBuffer(0, length, bytes) : 0;
}
