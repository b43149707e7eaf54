#pragma once
// The ambient bird emitter: flocks that rise where shots scare them. Its
// serializable part keeps no state of its own (the emitter is rebuilt from
// the level) and is outside the class table.
#include "core/serial/serializable.h"

class CBirdEmitter : public CSerializable {
 public:
  static constexpr const char* kClassName = "CBirdEmitter";
  uint32_t GetVersion() const override { return 5; }
  // Writes and reads nothing.
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return kClassName; }
  int GetClassIndex() const override { return -1; }
};
