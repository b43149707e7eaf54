#pragma once
// The network library's session keys and console address records.
//
// A session key is an 8-byte key id and a 16-byte key-exchange key. The
// registry holds a few registered keys (kSessionKeyCapacity); registering
// one more answers kNetErrorKeysFull. Unregistering zeroes the entry. Keys
// come from the host's random source and are never logged.
//
// The 36-byte console address record: the IPv4 address in its first four
// bytes (so the first four bytes of a record are the console's address),
// the UDP port base (u16, little-endian) at 4, the rest 0. Translating a
// record under a key id gives its 4-byte address; it fails while the key id
// is not registered (an empty, all-zero key id needs no registration: it
// names the console's own address) and for a record of address 0.0.0.0.
#include <cstddef>
#include <cstdint>

#include "platform/network/network.h"

namespace platform {

// Registering a key while the registry is full.
inline constexpr int kNetErrorKeysFull = 10102;
inline constexpr int kSessionKeyCapacity = 4;
inline constexpr size_t kKeyIdBytes = 8;
inline constexpr size_t kKeyExchangeBytes = 16;
inline constexpr size_t kAddressRecordBytes = 36;

struct SessionKey {
  uint8_t id[kKeyIdBytes] = {};
  uint8_t key[kKeyExchangeBytes] = {};
};

// A fresh random key id and key; kNetErrorGeneric when the random source
// fails, else 0.
int CreateSessionKey(SessionKey* out);
// 0, kNetErrorKeysFull, or kNetErrorGeneric for an all-zero key id.
// Registering a key id that is registered already replaces its key.
int RegisterSessionKey(const SessionKey& key);
// Removes and zeroes the key of that id; 0, or kNetErrorGeneric when it is
// not registered.
int UnregisterSessionKey(const uint8_t* key_id);
bool IsSessionKeyRegistered(const uint8_t* key_id);
// Copies the key registered under the key id; false when there is none.
bool FindSessionKey(const uint8_t* key_id, SessionKey* out);
// Unregisters every key (the library's clean-up).
void ClearSessionKeys();

// The address record of a console at `address`.
void MakeAddressRecord(const NetAddress4& address, uint16_t port_base, uint8_t* record);
// The 4-byte address of a record under a key id: 0, or kNetErrorGeneric.
int AddressRecordToAddress(const uint8_t* record, const uint8_t* key_id, NetAddress4* out);

}  // namespace platform
