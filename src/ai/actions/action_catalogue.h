#pragma once
// The catalogue of the AI action classes: each class's name, the hash under
// which its factory is registered, and its kind code.
#include <cstdint>

struct AIActionClassInfo {
  const char* name;
  uint32_t hash;  // CrcString of the name
  int kind_code;
};

inline constexpr int kAIActionClassCount = 53;
extern const AIActionClassInfo kAIActionClasses[kAIActionClassCount];
