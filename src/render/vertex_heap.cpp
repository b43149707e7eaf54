/*
 * Hands out ranges of one fixed block of vertex memory from both ends: long-lived records grow up
 * from the bottom, pools keyed by stride grow down from the top, and a request that would make the
 * ends meet gets null. A pooled block comes from Alloc and is then filled through AppendToBlock,
 * which moves its used mark. FrameReset makes the pooled blocks reusable once a frame and, on a
 * purge, drops them and reopens the top end.
 */
#include "render/vertex_heap.h"

#include <algorithm>

#include "platform/clock/clock.h"
#include "platform/vm/virtual_memory.h"
#include "render/renderer.h"

// Adds up the parts whose bits are set. For example 0x112 takes 12 + 5 bytes for bit 0x2, 4 for
// bit 0x10 and one set of two 4-byte components, 29 in all.
uint32_t VertexStride(uint32_t w) {
  const bool packedPosition = (w & 0x40000u) != 0;
  uint32_t bytes = 0;
  if (w & 0x1u) {
    bytes += 16;
  } else if (w & 0x2u) {
    bytes += packedPosition ? 6 + 5 : 12 + 5;
  } else if (!(w & 0x10000u)) {
    bytes += packedPosition ? 6 : 12;
  }
  if (w & 0x4u) bytes += (w & 0x80000u) ? 3 : 12;
  if (w & 0x10u) bytes += (w & 0x100000u) ? 3 : 4;
  if (w & 0x20u) bytes += (w & 0x200000u) ? 3 : 4;
  const uint32_t sets = (w >> 8) & 0xFu;
  const uint32_t component = (w & 0x1000000u) ? 2 : 4;
  // Bit 12 + i gives set i three components instead of two; sets past the eighth add nothing.
  for (uint32_t i = 0; i < sets && i < 8; ++i) bytes += ((w >> (12 + i)) & 1u ? 3 : 2) * component;
  if (w & 0x20000u) bytes += 15;
  bytes += ((w >> 6) & 0x3u) * (packedPosition ? 6 : 12);
  return bytes;
}

CVertexHeap::CVertexHeap() {
  // The heap lives as long as the renderer: runtime memory, not the engine
  // heap's, in fresh pages of its own.
  base_ = static_cast<uint8_t*>(platform::vm::Reserve(kHeapSize));
  if (base_ != nullptr && !platform::vm::Commit(base_, kHeapSize)) {
    platform::vm::Release(base_, kHeapSize);
    base_ = nullptr;
  }
  fill_.Cover(base_, kHeapSize, kFill);
  // The first block from either end reaches these.
  fill_.HandOut(0, 1);
  fill_.HandOut(kHeapSize - 1, 1);
}

CVertexHeap::~CVertexHeap() {
  ReleaseAll();
  // The handle goes back only through the device that made it, and only while that device is still
  // the current one.
  if (buffer_ && buffer_device_ == &platform::GraphicsDevice()) buffer_device_->Release(buffer_);
  platform::vm::Release(base_, kHeapSize);
}

platform::ResourceHandle CVertexHeap::DeviceBuffer() {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // A change of device makes the old handle meaningless, so a new buffer is laid over the same
  // bytes.
  if (buffer_device_ != &device || !buffer_) {
    buffer_device_ = &device;
    buffer_ = device.CreateVertexBuffer(kHeapSize, base_);
  }
  return buffer_;
}

CVertexBufferResource* CVertexHeap::MakeRecord(uint32_t lockFlags, uint32_t size, uint32_t offset) {
  fill_.HandOut(offset, size);
  auto* block = VornNew<CVertexBufferResource>();
  block->allocationFlags = static_cast<uint8_t>(lockFlags);
  block->resetRequest = 0;
  block->used = 0;
  block->size = size;
  block->common = 1;
  block->lockWord = 0;
  block->base = base_;
  block->offset = offset;
  block->dataWord = reinterpret_cast<uintptr_t>(base_ + offset) & 0x0FFFFFFFu;
  block->buffer = DeviceBuffer();
  block->bufferOffset = offset;
  return block;
}

CVertexBufferResource* CVertexHeap::Alloc(uint32_t lockFlags, uint32_t stride, uint32_t count) {
  // The product is formed in 64 bits, so a large stride and count cannot wrap round and pass the
  // size check.
  const uint64_t size = uint64_t{stride} * count;
  if (size > kHeapSize) return nullptr;
  if ((lockFlags & 0x1) == 0) {
    // At least one byte must stay free, which the rounding below may use without crossing into the
    // top end.
    if (bottom_used_ + top_used_ + size >= kHeapSize) return nullptr;
    CVertexBufferResource* block = MakeRecord(lockFlags, static_cast<uint32_t>(size), bottom_used_);
    // Keeps the next offset even: 29 bytes from offset 0 move the end to 30.
    bottom_used_ = (bottom_used_ + static_cast<uint32_t>(size) + 1) & ~1u;
    return block;
  }
  std::vector<CVertexBufferResource*>& pool = pools_[stride];
  for (CVertexBufferResource* block : pool) {
    // A block marked for reset counts as empty here, although AppendToBlock clears the mark only
    // at the next append.
    const uint32_t used = block->resetRequest ? 0 : block->used;
    if (used + size <= block->size) {
      block->AddRef();
      return block;
    }
  }
  // New pool blocks hold at least k vertices, so later small requests of the stride can share
  // them: 10 vertices of 32 bytes still open a block of 32768 bytes.
  uint32_t k = 1024;
  if (stride == 48 || stride == 28) k = 128;
  if (stride == 20) k = 3072;
  const uint64_t blockSize = std::max<uint64_t>(size, uint64_t{k} * stride);
  if (bottom_used_ + top_used_ + blockSize >= kHeapSize) return nullptr;
  // Rounded down to an even offset, and the top end is then measured from it so that the spare
  // byte is counted. A first block of 29725 bytes starts at 1018850 and makes top_used_ 29726.
  const uint32_t offset = static_cast<uint32_t>(kHeapSize - top_used_ - blockSize) & ~1u;
  top_used_ = kHeapSize - offset;
  peak_top_used_ = std::max(peak_top_used_, top_used_);
  CVertexBufferResource* block = MakeRecord(lockFlags, static_cast<uint32_t>(blockSize), offset);
  pool.push_back(block);  // the pool's reference
  block->AddRef();        // the caller's
  return block;
}

uint32_t CVertexHeap::PoolBlockCount(uint32_t stride) const {
  const auto it = pools_.find(stride);
  return it == pools_.end() ? 0 : static_cast<uint32_t>(it->second.size());
}

// Relies on Alloc having found room for the same count and stride; the block's size is not
// consulted here.
uint8_t* CVertexHeap::AppendToBlock(CVertexBufferResource* block, uint32_t count, uint32_t stride,
                                    uint32_t* offset) {
  uint32_t at;
  if (block->resetRequest) {
    block->resetRequest = 0;
    at = 0;
  } else {
    // The device addresses vertices in whole strides, so 50 used bytes at stride 20 put the next
    // vertex at 60.
    at = stride ? (block->used + stride - 1) / stride * stride : block->used;
  }
  const uint32_t end = at + count * stride;
  if (block->allocationFlags & CVertexBufferResource::kTransient) {
    // Counts the growth of the used mark, so padding from the rounding is included.
    dynamic_bytes_ += end > block->used ? end - block->used : 0;
  }
  block->used = end;
  if (offset) *offset = at;
  return BlockAddress(block, at);
}

void CVertexHeap::ReleaseAll() {
  for (auto& [stride, pool] : pools_) {
    for (CVertexBufferResource* block : pool) block->Release();
  }
  pools_.clear();
  bottom_used_ = 0;
  top_used_ = 0;
  dynamic_bytes_ = 0;
}

void CVertexHeap::FrameReset(CRenderer& renderer) {
  previous_dynamic_bytes_ = dynamic_bytes_;
  peak_dynamic_bytes_ = std::max(peak_dynamic_bytes_, dynamic_bytes_);
  peak_top_used_ = std::max(peak_top_used_, top_used_);
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  if (!renderer.FixedFunction()) {
    for (uint32_t stream = 0; stream < 2; ++stream) device.SetStreamSource(stream, platform::ResourceHandle{}, 0, 0);
  }
  renderer.MarkBoundResources();
  const uint32_t now = platform::Clock().TickCount();
  bool purge = false;
  // The first call only notes the time, so no purge comes before a full interval has passed. The
  // unsigned difference stays right when the tick counter wraps.
  if (!tick_recorded_) {
    tick_recorded_ = true;
    purge_tick_ = now;
  } else if (now - purge_tick_ > kPurgeMs) {
    purge_tick_ = now;
    purge = true;
  }
  for (auto& [stride, pool] : pools_) {
    for (CVertexBufferResource* block : pool) {
      // After a purge new blocks may be carved over this memory, so the device must first get past
      // a fence still pending on it.
      if (purge && block->lockWord != 0 && device.IsFencePending(block->lockWord)) device.BlockOnFence(block->lockWord);
      block->resetRequest = 1;
      if (block->allocationFlags & CVertexBufferResource::kTransient)
        dynamic_bytes_ -= std::min(dynamic_bytes_, block->used);
      block->used = 0;
    }
    if (purge) {
      // Drops the pool's reference only; a record that a caller still holds lives on.
      for (CVertexBufferResource* block : pool) block->Release();
      pool.clear();
    }
  }
  if (purge) {
    pools_.clear();
    // The purge gives the top end back too: without it the pools of the
    // next two seconds would be carved below the old ones until the heap
    // ran out.
    top_used_ = 0;
    ++purges_;
  }
}
