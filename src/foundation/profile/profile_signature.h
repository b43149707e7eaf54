#pragma once
// Content signatures of the profile files: a keyed 20-byte digest from the
// platform's signature service (the save kind).
#include <cstddef>
#include <cstdint>

inline constexpr size_t kContentSignatureBytes = 20;

// Computes the signature of data[0, length) into out[0, 20). False, with out
// all zero, when the service grants no computation or it fails: a file must
// then not be written, and a stored signature never matches.
bool ComputeContentSignature(const void* data, size_t length, uint8_t* out);

// Whether `stored` (20 bytes) is the signature of data[0, length); compared in
// constant time, and never true when the signature cannot be computed.
bool ContentSignatureMatches(const uint8_t* stored, const void* data, size_t length);
