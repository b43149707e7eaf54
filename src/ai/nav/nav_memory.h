#pragma once
// Objects of the navigation in engine memory: built in a MemAlloc block and
// destroyed back into it.
#include <new>
#include <utility>

#include "core/memory/mem_alloc.h"

template <typename T, typename... Args>
T* NavNew(Args&&... args) {
  void* block = MemAlloc(sizeof(T));
  return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T>
void NavDelete(T* object) {
  if (object == nullptr) return;
  object->~T();
  MemFree(object);
}
