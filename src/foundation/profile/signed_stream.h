#pragma once
// Signed stream files: the bytes of a bit stream up to its write position
// (padded to a whole byte) followed by the 20-byte content signature of those
// bytes, stored in the container of a profile.
#include <cstdint>
#include <string>

class CBitBuffer;
class ProfileRecord;

// The two flag bytes through which the last save reports to the front end:
// save-done (an attempt finished) and save-ok (its result). The profile
// manager carries them.
class SaveFlags {
 public:
  // An attempt finished and succeeded.
  void SetSaveDoneAndOk() { save_done_ = save_ok_ = 1; }

 protected:
  uint8_t save_done_ = 0;
  uint8_t save_ok_ = 0;
};

// Reads the file into the stream's storage (at most its byte size) and checks
// the signature in its last 20 bytes. On success the position is 0 and
// `payloadBytes` (when given) receives the byte count before the signature.
// On failure `error` (when given) says why: "missing" for a file that does not
// exist, else a description ("does not verify", "is too short", ...).
bool ReadSignedStream(const ProfileRecord& record, const char* fileName, CBitBuffer* stream,
                      uint32_t* payloadBytes = nullptr, std::string* error = nullptr);
bool ReadSignedStreamW(SaveFlags* flags, CBitBuffer* stream, const char16_t* fileName,
                       const ProfileRecord& record, uint32_t* payloadBytes = nullptr);

// Pads the stream to a whole byte, appends the signature at the write
// position and writes the file in the record's container, which must exist
// (only making a profile makes its container). False, with nothing written,
// when the signature cannot be computed or does not fit in the stream. On
// success both save flags are set.
bool WriteSignedStream(SaveFlags* flags, const char* fileName, const ProfileRecord& record, CBitBuffer* stream);
bool WriteSignedStreamW(SaveFlags* flags, const char16_t* fileName, const ProfileRecord& record,
                        CBitBuffer* stream);
