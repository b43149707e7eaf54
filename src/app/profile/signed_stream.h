#pragma once
// Signed stream files: the bytes of a bit stream up to its write position
// (padded to a whole byte) followed by the 20-byte content signature of those
// bytes, stored in the container of a profile.
#include <cstdint>
#include <string>

class CBitBuffer;
class CProfileManager;
class ProfileRecord;

// Reads the file into the stream's storage (at most its byte size) and checks
// the signature in its last 20 bytes. On success the position is 0 and
// `payloadBytes` (when given) receives the byte count before the signature.
// On failure `error` (when given) says why: "missing" for a file that does not
// exist, else a description ("does not verify", "is too short", ...).
bool ReadSignedStream(const ProfileRecord& record, const char* fileName, CBitBuffer* stream,
                      uint32_t* payloadBytes = nullptr, std::string* error = nullptr);
bool ReadSignedStreamW(CProfileManager* manager, CBitBuffer* stream, const char16_t* fileName,
                       const ProfileRecord& record, uint32_t* payloadBytes = nullptr);

// Pads the stream to a whole byte, appends the signature at the write
// position and writes the file in the record's container, which must exist
// (only making a profile makes its container). False, with nothing written,
// when the signature cannot be computed or does not fit in the stream. On
// success the manager's save-done and save-ok flags are set.
bool WriteSignedStream(CProfileManager* manager, const char* fileName, const ProfileRecord& record,
                       CBitBuffer* stream);
bool WriteSignedStreamW(CProfileManager* manager, const char16_t* fileName, const ProfileRecord& record,
                        CBitBuffer* stream);
