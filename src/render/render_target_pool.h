#pragma once
// The render-target pool: one block of 940,032 bytes of device memory that
// every render target and generated texture is carved from, upward, on
// 128-byte boundaries, with no free list. The surfaces carved from it form a
// doubly linked list; releasing the last one lowers the top to the end of the
// one before. Start-up records the top as the mark once every permanent
// surface exists; each change of application state sets the pool back to it.
#include <cstdint>

#include "render/fill_on_hand_out.h"

class CRenderSurface;

class RenderTargetPool {
 public:
  static constexpr uint32_t kBytes = 0xE5800;
  static constexpr uint32_t kAlign = 128;
  static constexpr uint8_t kFillByte = 0xEA;
  static constexpr uint32_t kAttributes = 0xB4000001u;

  // The program's one pool.
  static RenderTargetPool& Get();

  // Allocates the block unless it exists; false without memory. What is
  // carved from it reads 0xEA: each page is filled when a surface first
  // reaches it, so pages never carved stay untouched.
  bool Create();
  // Frees the block; the surfaces still linked lose their place.
  void Destroy();
  bool Created() const { return base_ != nullptr; }

  // Carves `size` bytes for `surface` at the aligned top and links it at the
  // tail. False, changing nothing, when it does not fit (or without a block).
  bool Allocate(CRenderSurface* surface, uint32_t size, uint32_t* offset);
  // Unlinks the surface; when it was the tail the top drops to the end of the
  // new tail (0 for an empty list).
  void Release(CRenderSurface* surface);

  // The mark: the top after start-up. ResetToMark gives up everything carved
  // since (the surfaces past the mark leave the list; their owners free them
  // with the state's memory).
  void SetMark() { mark_ = top_; mark_used_ = used_; }
  void ResetToMark() { ResetTo(mark_); }
  // Sets the top back to `top`; the surfaces carved at or past it leave the
  // list.
  void ResetTo(uint32_t top);

  uint8_t* Base() const { return base_; }
  uint32_t Top() const { return top_; }
  uint32_t Used() const { return used_; }
  uint32_t Mark() const { return mark_; }
  uint32_t Left() const { return kBytes - top_; }
  CRenderSurface* Head() const { return head_; }
  CRenderSurface* Tail() const { return tail_; }
  uint32_t LiveCount() const;

 private:
  uint8_t* base_ = nullptr;
  FillOnHandOut fill_;
  uint32_t top_ = 0;
  uint32_t used_ = 0;
  uint32_t mark_ = 0;
  uint32_t mark_used_ = 0;
  CRenderSurface* head_ = nullptr;
  CRenderSurface* tail_ = nullptr;
};
