#pragma once
// The signed-in player's messages, the mute list and the feedback task.
// Built so far: their lifetimes with the sign-in; the messages themselves
// are not read yet (each step says once at --verbose that it stands in).
#include <cstdint>

#include "platform/online/online_library.h"

class CMessageList {
 public:
  static constexpr uint32_t kCapacity = 125;
  void Start(int32_t user);
  void Update();
  void CloseTasks();
  void Clear();
  int32_t user_index = -1;
  uint32_t count = 0;
  uint8_t started = 0;
};

class CMuteList {
 public:
  static constexpr uint32_t kCapacity = 250;
  void Start(int32_t user);
  void Update();
  // Waits for a running change and closes it; closes the enumeration.
  void Close();
  int32_t user_index = 0;
  uint32_t count = 0;
};
