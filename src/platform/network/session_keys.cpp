/*
 * Keeps session keys in one fixed process-wide table and translates between IPv4 addresses and
 * address records. Registering, unregistering and looking up go through FindEntry, which matches
 * ids among the used entries, and AddressRecordToAddress asks the same table whether a key id is
 * registered. CreateSessionKey draws a key but does not register it; the caller passes it on to
 * RegisterSessionKey. The table has no lock, so calls must not overlap across threads.
 */
#include "platform/network/session_keys.h"

#include <cstring>

#include "platform/system/random_bytes.h"

namespace platform {
namespace {

struct Registry {
  SessionKey keys[kSessionKeyCapacity];
  bool used[kSessionKeyCapacity] = {};
};

Registry& Keys() {
  static Registry registry;
  return registry;
}

bool IsZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

int FindEntry(const uint8_t* key_id) {
  Registry& registry = Keys();
  for (int i = 0; i < kSessionKeyCapacity; ++i)
    if (registry.used[i] && std::memcmp(registry.keys[i].id, key_id, kKeyIdBytes) == 0) return i;
  return -1;
}

void ZeroEntry(int index) {
  Registry& registry = Keys();
  // Through a volatile pointer, so the zeroing is not left out.
  volatile uint8_t* bytes = reinterpret_cast<volatile uint8_t*>(&registry.keys[index]);
  for (size_t i = 0; i < sizeof(SessionKey); ++i) bytes[i] = 0;
  registry.used[index] = false;
}

}  // namespace

int CreateSessionKey(SessionKey* out) {
  if (out == nullptr) return kNetErrorGeneric;
  // Drawn into a local, so *out keeps its old value when the random source fails.
  SessionKey key;
  // A key id of all zeros names no key: draw again (practically never).
  do {
    if (!RandomBytes(key.id, sizeof key.id) || !RandomBytes(key.key, sizeof key.key)) return kNetErrorGeneric;
  } while (IsZero(key.id, sizeof key.id));
  *out = key;
  return kNetErrorNone;
}

int RegisterSessionKey(const SessionKey& key) {
  if (IsZero(key.id, sizeof key.id)) return kNetErrorGeneric;
  Registry& registry = Keys();
  // An entry of the same id is reused before a free one is sought, so an id never fills two
  // entries: with A and B in entries 0 and 1, A goes to 0 again and C to 2.
  int index = FindEntry(key.id);
  for (int i = 0; index < 0 && i < kSessionKeyCapacity; ++i)
    if (!registry.used[i]) index = i;
  if (index < 0) return kNetErrorKeysFull;
  registry.keys[index] = key;
  registry.used[index] = true;
  return kNetErrorNone;
}

int UnregisterSessionKey(const uint8_t* key_id) {
  if (key_id == nullptr) return kNetErrorGeneric;
  const int index = FindEntry(key_id);
  if (index < 0) return kNetErrorGeneric;
  ZeroEntry(index);
  return kNetErrorNone;
}

bool IsSessionKeyRegistered(const uint8_t* key_id) { return key_id != nullptr && FindEntry(key_id) >= 0; }

bool FindSessionKey(const uint8_t* key_id, SessionKey* out) {
  const int index = key_id != nullptr ? FindEntry(key_id) : -1;
  if (index < 0) return false;
  // A null out turns the call into a test for presence.
  if (out != nullptr) *out = Keys().keys[index];
  return true;
}

void ClearSessionKeys() {
  for (int i = 0; i < kSessionKeyCapacity; ++i) ZeroEntry(i);
}

void MakeAddressRecord(const NetAddress4& address, uint16_t port_base, uint8_t* record) {
  std::memset(record, 0, kAddressRecordBytes);
  std::memcpy(record, address.bytes, 4);
  // Low byte first: 40000 is 0x9C40, so record[4] is 0x40 and record[5] is 0x9C.
  record[4] = static_cast<uint8_t>(port_base);
  record[5] = static_cast<uint8_t>(port_base >> 8);
}

int AddressRecordToAddress(const uint8_t* record, const uint8_t* key_id, NetAddress4* out) {
  if (record == nullptr || key_id == nullptr || out == nullptr) return kNetErrorGeneric;
  if (!IsZero(key_id, kKeyIdBytes) && FindEntry(key_id) < 0) return kNetErrorGeneric;
  if (IsZero(record, 4)) return kNetErrorGeneric;
  std::memcpy(out->bytes, record, 4);
  return kNetErrorNone;
}

}  // namespace platform
