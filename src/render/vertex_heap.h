#pragma once
// Device-visible vertex memory: one 1 MB block that the renderer hands out
// in pieces (buffer resources). Long-lived pieces come from its bottom end;
// per-frame pieces from pools by vertex stride at its top end, reset every
// frame and all given back every two seconds. Level packages bring buffer
// resources of their own over their graphics block.
//
// Addresses are kept as a block pointer and an offset into it; the device
// reads the heap through one vertex buffer laid over the whole block.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/graphics/graphics_device.h"
#include "render/fill_on_hand_out.h"
#include "render/vorn_unknown.h"

class CRenderer;

// The bytes a vertex of a format word takes.
uint32_t VertexStride(uint32_t formatWord);

class CVertexBufferResource : public VornUnknown {
 public:
  static constexpr uint8_t kTransient = 0x1;
  // The resource type of the device header (common word bits 16 to 18)
  // whose data word holds a processor address.
  static constexpr uint32_t kTypeMask = 0x70000u;
  static constexpr uint32_t kTypeCpuAddressed = 0x20000u;

  uint8_t* Bytes() const { return base + offset; }

  uint8_t allocationFlags = 0;
  uint8_t resetRequest = 0;
  uint32_t used = 0;
  uint32_t size = 0;
  uint32_t common = 1;
  // The device address of the bytes: their processor address, masked to
  // its low 28 bits unless the type keeps processor addresses.
  uint64_t dataWord = 0;
  uint32_t lockWord = 0;
  uint8_t* base = nullptr;
  uint32_t offset = 0;
  // The device buffer the bytes lie in (the heap's, or the level's graphics
  // block) and the bytes' offset in it.
  platform::ResourceHandle buffer;
  uint32_t bufferOffset = 0;
};

class CVertexHeap {
 public:
  static constexpr uint32_t kHeapSize = 0x100000;
  static constexpr uint8_t kFill = 0xEA;
  // A purge gives every per-frame block back after this long.
  static constexpr uint32_t kPurgeMs = 2000;

  // Takes the block from the host. Its bytes read 0xEA wherever a block is
  // handed out: each page is filled when a block first reaches it (the pages
  // where the two ends start at once), so pages never handed out stay
  // untouched.
  CVertexHeap();
  ~CVertexHeap();
  CVertexHeap(const CVertexHeap&) = delete;
  CVertexHeap& operator=(const CVertexHeap&) = delete;

  // A resource of count x stride bytes with one reference for the caller:
  // long-lived from the bottom (lock flags bit 0 clear) or per-frame from
  // the pool of its stride; null when it does not fit between the ends.
  CVertexBufferResource* Alloc(uint32_t lockFlags, uint32_t stride, uint32_t count);
  // Releases every pool and sets both ends back to 0.
  void ReleaseAll();
  // The per-frame step: statistics, bound resources fenced, every pooled
  // block reusable; a purge frame (every two seconds) releases the pools
  // and the top end.
  void FrameReset(CRenderer& renderer);
  // Room for `count` vertices of `stride` bytes in the block: from its
  // start when it is marked reusable, else after its used bytes rounded up
  // to the stride. Returns their address and sets *offset to it within the
  // block.
  uint8_t* AppendToBlock(CVertexBufferResource* block, uint32_t count, uint32_t stride, uint32_t* offset);
  static uint8_t* BlockAddress(const CVertexBufferResource* block, uint32_t offset) {
    return block->Bytes() + offset;
  }

  uint8_t* Base() const { return base_; }
  uint32_t BottomUsed() const { return bottom_used_; }
  uint32_t TopUsed() const { return top_used_; }
  uint32_t PoolCount() const { return static_cast<uint32_t>(pools_.size()); }
  uint32_t PoolBlockCount(uint32_t stride) const;
  // Per-frame bytes handed out now, in the frame before, and the peaks.
  uint32_t DynamicBytes() const { return dynamic_bytes_; }
  uint32_t PeakDynamicBytes() const { return peak_dynamic_bytes_; }
  uint32_t PeakTopUsed() const { return peak_top_used_; }
  uint32_t PurgeCount() const { return purges_; }
  // The device buffer over the whole block (made on the device in use).
  platform::ResourceHandle DeviceBuffer();

 private:
  CVertexBufferResource* MakeRecord(uint32_t lockFlags, uint32_t size, uint32_t offset);

  uint8_t* base_ = nullptr;
  FillOnHandOut fill_;
  uint32_t bottom_used_ = 0;
  uint32_t top_used_ = 0;
  std::map<uint32_t, std::vector<CVertexBufferResource*>> pools_;
  uint32_t dynamic_bytes_ = 0;
  uint32_t previous_dynamic_bytes_ = 0;
  uint32_t peak_dynamic_bytes_ = 0;
  uint32_t peak_top_used_ = 0;
  bool tick_recorded_ = false;
  uint32_t purge_tick_ = 0;
  uint32_t purges_ = 0;
  platform::IGraphicsDevice* buffer_device_ = nullptr;
  platform::ResourceHandle buffer_;
};
