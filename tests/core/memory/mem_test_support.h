#pragma once
// Shared helpers of the memory tests.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/memory/mem_fatal.h"
#include "core/memory/memory_manager.h"

// Thrown by the test fatal handler in place of stopping the program.
struct MemFatalStop {
  uint32_t marker;
};

inline void ThrowingFatalHandler(uint32_t marker) { throw MemFatalStop{marker}; }

// Each test starts with a fresh engine heap and leaves the runtime-heap phase
// behind it; a fatal stop throws MemFatalStop.
class EngineHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetMemFatalHandler(&ThrowingFatalHandler);
    manager().CreateHeap();
  }
  void TearDown() override {
    manager().DestroyHeap();
    SetMemFatalHandler(previous_);
  }
  static CMemoryManager& manager() { return CMemoryManager::Get(); }

 private:
  MemFatalHandler previous_ = nullptr;
};
