#pragma once
// The records the console screens copy across to the platform, each with an
// explicit little-endian image read and written field by field:
//  - the friend copy (86 bytes: 21 words and a 16-bit field): 0 user id
//    (64 bits), 8 user flags, 12 name (16 bytes), 28 state, 32 session id
//    (8 bytes), 40 title id, 44 host address, 48 to 83 zero, 84 host port;
//  - the chosen account (28 words, 112 bytes): 0 user id (64 bits), 8 user
//    flags, 12 name (16 bytes), 28 flag word (bit 0: a passcode guards it),
//    32 passcode (4 bytes), 36 the logon secret (32 bytes), 68 to 111 zero;
//  - the downloader's launch record (3072 bytes): "10ld" at 0, -1 at 4, the
//    controller port at 8, zero to 15, the platform's description of the
//    title from 16.
// Images read from outside are untrusted: a name always ends within its
// field, and a short image reads as nothing.
#include <cstddef>
#include <cstdint>

#include "online/online_types.h"
#include "platform/launch/launch_data.h"
#include "platform/system/system_library.h"

inline constexpr size_t kFriendCopyBytes = 86;
inline constexpr size_t kAccountCopyBytes = 112;

void WriteFriendCopy(const FriendRecord& record, uint8_t* out);
// False (and the record left) when fewer than 86 bytes are given.
bool ReadFriendCopy(const uint8_t* in, size_t size, FriendRecord* record);

void WriteAccountCopy(const OnlineAccount& account, uint8_t* out);
bool ReadAccountCopy(const uint8_t* in, size_t size, OnlineAccount* account);

// The downloader's marker and the record handed to it.
inline constexpr uint8_t kDownloaderMarker[4] = {'1', '0', 'l', 'd'};
inline constexpr size_t kDownloaderDescriptionOffset = 16;
platform::DashboardRecord MakeDownloaderRecord(uint8_t port);
// The controller port the downloader handed back (byte 8 of a record that
// starts with the marker, from another title): 0 to 3, or -1 when the title
// was not started by the downloader or the port is not one of the four.
int DownloaderLaunchPort(const platform::LaunchRecord& record);
