/*
 * Converts friend and account records to and from fixed-offset byte images, and builds and reads
 * the record exchanged with the downloader. The Put and Get helpers move integers one byte at a
 * time, lowest first, so the layout depends on neither the host's byte order nor struct padding.
 * Each writer and its reader repeat the same offsets and must change together.
 */
#include "ui/console_records.h"

#include <cstring>

namespace {

void PutU16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(uint8_t* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t GetU16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
uint32_t GetU32(const uint8_t* in) {
  uint32_t v = 0;
  // The byte is widened before the shift: as a plain int, a top byte of 0x80 or more shifted by 24
  // would reach the sign bit.
  for (int i = 0; i < 4; ++i) v |= uint32_t{in[i]} << (8 * i);
  return v;
}
uint64_t GetU64(const uint8_t* in) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{in[i]} << (8 * i);
  return v;
}
// A 16-byte name field: what it holds up to its first 0, and always ended.
void GetName(const uint8_t* in, char (&name)[16]) {
  std::memcpy(name, in, sizeof name);
  // A field with 16 non-zero bytes loses its last one, leaving 15 characters.
  name[sizeof name - 1] = '\0';
}

}  // namespace

// No size is passed, so `out` must have room for kFriendCopyBytes.
void WriteFriendCopy(const FriendRecord& record, uint8_t* out) {
  // Clearing first gives the unwritten bytes 48 to 83 a fixed value.
  std::memset(out, 0, kFriendCopyBytes);
  PutU64(out + 0, record.user_id);
  PutU32(out + 8, record.user_flags);
  std::memcpy(out + 12, record.name, sizeof record.name);
  PutU32(out + 28, record.state);
  std::memcpy(out + 32, record.session_id, sizeof record.session_id);
  PutU32(out + 40, record.title_id);
  PutU32(out + 44, record.host_address);
  PutU16(out + 84, record.host_port);
}

bool ReadFriendCopy(const uint8_t* in, size_t size, FriendRecord* record) {
  if (in == nullptr || record == nullptr || size < kFriendCopyBytes) return false;
  // Decoded into a local, so the caller's record is replaced in one assignment.
  FriendRecord read;
  read.user_id = GetU64(in + 0);
  read.user_flags = GetU32(in + 8);
  GetName(in + 12, read.name);
  read.state = GetU32(in + 28);
  std::memcpy(read.session_id, in + 32, sizeof read.session_id);
  read.title_id = GetU32(in + 40);
  read.host_address = GetU32(in + 44);
  read.host_port = GetU16(in + 84);
  *record = read;
  return true;
}

void WriteAccountCopy(const OnlineAccount& account, uint8_t* out) {
  std::memset(out, 0, kAccountCopyBytes);
  PutU64(out + 0, account.user_id);
  PutU32(out + 8, account.user_flags);
  std::memcpy(out + 12, account.name, sizeof account.name);
  PutU32(out + 28, account.options);
  // Ends at 36, where the secret starts; a longer passcode would overlap it.
  std::memcpy(out + 32, account.passcode.data(), account.passcode.size());
  std::memcpy(out + 36, account.secret.data(), account.secret.size());
}

bool ReadAccountCopy(const uint8_t* in, size_t size, OnlineAccount* account) {
  if (in == nullptr || account == nullptr || size < kAccountCopyBytes) return false;
  OnlineAccount read;
  read.user_id = GetU64(in + 0);
  read.user_flags = GetU32(in + 8);
  GetName(in + 12, read.name);
  read.options = GetU32(in + 28);
  std::memcpy(read.passcode.data(), in + 32, read.passcode.size());
  std::memcpy(read.secret.data(), in + 36, read.secret.size());
  *account = read;
  return true;
}

platform::DashboardRecord MakeDownloaderRecord(uint8_t port) {
  platform::DashboardRecord record = {};
  std::memcpy(record.data(), kDownloaderMarker, sizeof kDownloaderMarker);
  PutU32(record.data() + 4, 0xFFFFFFFFu);
  // Stored unchecked; DownloaderLaunchPort accepts only 0 to 3 from this byte.
  record[8] = port;
  platform::DescribeCurrentTitle(record.data() + kDownloaderDescriptionOffset,
                                 record.size() - kDownloaderDescriptionOffset);
  return record;
}

int DownloaderLaunchPort(const platform::LaunchRecord& record) {
  if (!record.FromDownloader()) return -1;
  // The byte is unsigned, so one bound is enough: 3 gives 3, while 4 and 255 give -1.
  return record.data[8] < 4 ? record.data[8] : -1;
}
