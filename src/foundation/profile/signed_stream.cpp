/*
 * Moves a bit stream's bytes between memory and a file in a profile's save container, with a
 * signature over the payload at the end. Reading loads the file straight into the stream's
 * storage, checks the signature there and rewinds, so the caller can parse from bit 0. Writing
 * expects the position at the end of the caller's data, since that position decides what is signed
 * and stored. The wide-name forms narrow the file name and hand over to the others.
 */
#include "foundation/profile/signed_stream.h"

#include <string>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "foundation/profile/profile_record.h"
#include "foundation/profile/profile_signature.h"
#include "foundation/profile/save_storage.h"

bool ReadSignedStream(const ProfileRecord& record, const char* fileName, CBitBuffer* stream,
                      uint32_t* payloadBytes, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Cleared before the first check, so each failure below leaves a length of 0.
  if (payloadBytes) *payloadBytes = 0;
  if (!stream) return fail("no stream");
  std::string folder;
  std::string path;
  std::string why;
  if (!OpenSaveGame(kSaveRoot, record.NameText(), kSaveGameOpenExisting, false, &folder, &why)) {
    return fail("its container cannot be opened: " + why);
  }
  if (!ContainerFilePath(folder, fileName, &path)) return fail("its name cannot be stored");
  // The file is read into the stream's own storage, so a failure after this point may already have
  // replaced its old contents.
  const size_t capacity = stream->ByteSize();
  uint32_t count = 0;
  if (!ReadWholeFile(path.c_str(), stream->Data(), static_cast<uint32_t>(capacity), &count, &why)) {
    return fail(why);
  }
  // A file holding just a signature is refused too. The test also keeps the subtraction below from
  // wrapping around.
  if (count <= kContentSignatureBytes) return fail("is too short (" + std::to_string(count) + " bytes)");
  const uint32_t payload = count - static_cast<uint32_t>(kContentSignatureBytes);
  // Positions count bits: a 120-byte file has a payload of 100, so the signature is read from bit
  // 800.
  if (!stream->SetPosition(payload * 8)) return fail("is too long");
  uint8_t stored[kContentSignatureBytes];
  for (uint8_t& b : stored) b = stream->ReadByte();
  if (!ContentSignatureMatches(stored, stream->Data(), payload)) return fail("does not verify (it is damaged)");
  stream->SetPosition(0);
  if (payloadBytes) *payloadBytes = payload;
  return true;
}

bool ReadSignedStreamW(SaveFlags* /*flags*/, CBitBuffer* stream, const char16_t* fileName,
                       const ProfileRecord& record, uint32_t* payloadBytes) {
  const std::string narrow = NarrowSaveName(fileName);
  return ReadSignedStream(record, narrow.c_str(), stream, payloadBytes);
}

bool WriteSignedStream(SaveFlags* flags, const char* fileName, const ProfileRecord& record, CBitBuffer* stream) {
  if (!stream) return false;
  // The reader takes the last 20 bytes as the signature: start it on a byte.
  if (!stream->AlignToByte()) return false;
  const uint32_t payload = stream->GetPosition() / 8;
  // Room is checked in bits before signing; the 20 signature bytes need 160.
  if (stream->GetSize() - stream->GetPosition() < kContentSignatureBytes * 8) return false;
  uint8_t signature[kContentSignatureBytes];
  if (!ComputeContentSignature(stream->Data(), payload, signature)) return false;
  for (uint8_t b : signature) stream->WriteByte(b);

  std::string folder;
  std::string path;
  if (!OpenSaveGame(kSaveRoot, record.NameText(), kSaveGameOpenExisting, false, &folder)) {
    // With save storage off the failure is returned without a log line.
    if (IsSaveStorageOn()) {
      LOG_ERROR(logcat::kApp, "could not save '%s': the profile '%s' has no save container", fileName,
                NarrowSaveName(record.NameText()).c_str());
    }
    return false;
  }
  if (!ContainerFilePath(folder, fileName, &path)) return false;
  // The position now lies past the signature, so a payload of 100 bytes stores 120. The flags are
  // set after this write succeeds; an earlier return leaves them as they were.
  if (!WriteWholeFile(path.c_str(), stream->Data(), (stream->GetPosition() + 7) / 8)) return false;
  if (flags) flags->SetSaveDoneAndOk();
  return true;
}

bool WriteSignedStreamW(SaveFlags* flags, const char16_t* fileName, const ProfileRecord& record,
                        CBitBuffer* stream) {
  const std::string narrow = NarrowSaveName(fileName);
  return WriteSignedStream(flags, narrow.c_str(), record, stream);
}
