// Reads arbitrary bytes as the friend copy (86 bytes) and the chosen
// account (112 bytes) the console screens take from the online manager;
// what reads is written again and must read back the same, with its names
// ended within their fields.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ui/console_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FriendRecord friend_record;
  if (ReadFriendCopy(data, size, &friend_record)) {
    if (std::memchr(friend_record.name, 0, sizeof friend_record.name) == nullptr) __builtin_trap();
    uint8_t image[kFriendCopyBytes];
    WriteFriendCopy(friend_record, image);
    FriendRecord again;
    if (!ReadFriendCopy(image, sizeof image, &again) || again.user_id != friend_record.user_id ||
        again.state != friend_record.state || again.host_port != friend_record.host_port ||
        std::strcmp(again.name, friend_record.name) != 0)
      __builtin_trap();
  }
  OnlineAccount account;
  if (ReadAccountCopy(data, size, &account)) {
    if (std::memchr(account.name, 0, sizeof account.name) == nullptr) __builtin_trap();
    uint8_t image[kAccountCopyBytes];
    WriteAccountCopy(account, image);
    OnlineAccount again;
    if (!ReadAccountCopy(image, sizeof image, &again) || again.user_id != account.user_id ||
        again.options != account.options || again.passcode != account.passcode || again.secret != account.secret)
      __builtin_trap();
  }
  return 0;
}
