#pragma once
// The registry of named input actions: the context gates that decide whether
// a controller binding may fire and the handlers that bindings run, found by
// the CrcString of their names. The first registration of a name is kept.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/input_action_handlers.h"

// True when bindings gated by it may fire now; gates only read state.
using InputContextGate = bool (*)();

struct InputActionEntry {
  static constexpr uint32_t kGate = 0;
  static constexpr uint32_t kHandler = 1;
  uint32_t kind = kGate;
  uint32_t name_hash = 0;
  InputContextGate gate = nullptr;      // kind 0
  InputTagHandler handler = nullptr;    // kind 1
};

class CInputActionRegistry {
 public:
  // Built on first use, so registrations may run from any static initialiser.
  static CInputActionRegistry& Get();

  // The entry kept for the entry's name hash: an earlier one unchanged, or
  // a copy of this one appended at the tail.
  const InputActionEntry& Insert(const InputActionEntry& entry);
  // The first entry with that name hash, or null.
  const InputActionEntry* Find(uint32_t name_hash) const;
  // The gate of that name, or null when the name is unknown or a handler.
  InputContextGate FindGate(uint32_t name_hash) const;
  size_t Count() const { return entries_.size(); }
  const std::vector<InputActionEntry>& Entries() const { return entries_; }

 private:
  CInputActionRegistry() = default;
  // Lives across every state: kept in the system heap.
  std::vector<InputActionEntry> entries_;
};

// The registration block of the input-action header: the 14 context gates and
// the 69 input handlers, in their fixed order. Running it again adds nothing.
void RegisterInputActions();
inline constexpr int kInputActionCount = 83;
