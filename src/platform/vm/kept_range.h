#pragma once
// An address range kept from one use to the next. The pages a use commits
// stay committed when it ends, with the memory behind them, so the next use
// of up to the same size touches no fresh page: on this host a first touch
// costs more than filling the page. The range is aligned for the host's huge
// pages and asks for them, so that the pages a larger use adds come in large
// steps.
#include <cstddef>
#include <cstdint>

namespace platform::vm {

class KeptRange {
 public:
  KeptRange() = default;
  ~KeptRange() { Release(); }
  KeptRange(const KeptRange&) = delete;
  KeptRange& operator=(const KeptRange&) = delete;

  // [start, start + size) committed, readable and writable; what it holds is
  // left from earlier uses. The range of the last use serves when it is large
  // enough (pages it had committed past `size` go back to the host), else a
  // new one replaces it. Null, with the range released, when the host refuses.
  uint8_t* Acquire(size_t size);
  // Gives the whole range back to the host.
  void Release();

  uint8_t* Start() const { return start_; }
  // Bytes of address space behind Start().
  size_t Reserved() const { return reserved_; }
  // Bytes from Start() that the last Acquire committed (whole pages).
  size_t Committed() const { return committed_; }

 private:
  uint8_t* start_ = nullptr;
  size_t reserved_ = 0;
  size_t committed_ = 0;
};

}  // namespace platform::vm
