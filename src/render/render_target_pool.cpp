/*
 * Hands out device memory to surfaces from one block, in the manner of a stack. Allocate rounds
 * the top up and links the surface at the tail, so the list runs in address order. Release and
 * ResetTo lower the top again, and Create must succeed before Allocate can give out anything.
 */
#include "render/render_target_pool.h"

#include "core/memory/platform_mem_hooks.h"
#include "render/render_surface.h"

RenderTargetPool& RenderTargetPool::Get() {
  static RenderTargetPool pool;
  return pool;
}

bool RenderTargetPool::Create() {
  if (base_) return true;
  base_ = static_cast<uint8_t*>(PlatformMemAlloc(kBytes, kAttributes));
  if (!base_) return false;
  fill_.Cover(base_, kBytes, kFillByte);
  top_ = 0;
  used_ = 0;
  mark_ = 0;
  mark_used_ = 0;
  head_ = tail_ = nullptr;
  return true;
}

void RenderTargetPool::Destroy() {
  for (CRenderSurface* s = head_; s;) {
    // The link is read before it is cleared, as the walk goes on from it.
    CRenderSurface* next = s->poolNext;
    s->poolPrevious = s->poolNext = nullptr;
    s->poolAddress = nullptr;
    s->poolSize = 0;
    s = next;
  }
  head_ = tail_ = nullptr;
  if (base_) PlatformMemFree(base_, kAttributes);
  base_ = nullptr;
  fill_.Clear();
  top_ = used_ = mark_ = mark_used_ = 0;
}

bool RenderTargetPool::Allocate(CRenderSurface* surface, uint32_t size, uint32_t* offset) {
  if (!base_ || !surface || size == 0) return false;
  // Rounds up to a multiple of 128: a top of 130 gives 257 / 128 = 2, so 256. The sum is 64-bit so
  // that a large size cannot wrap past the test below.
  const uint64_t aligned = (uint64_t{top_} + kAlign - 1) / kAlign * kAlign;
  if (aligned + size > kBytes) return false;
  fill_.HandOut(aligned, size);
  surface->poolAddress = base_ + aligned;
  surface->poolSize = size;
  top_ = static_cast<uint32_t>(aligned + size);
  used_ += size;
  surface->poolPrevious = tail_;
  surface->poolNext = nullptr;
  if (tail_) tail_->poolNext = surface;
  else head_ = surface;
  tail_ = surface;
  if (offset) *offset = static_cast<uint32_t>(aligned);
  return true;
}

void RenderTargetPool::Release(CRenderSurface* surface) {
  if (!surface || !surface->InPool()) return;
  // Noted before the unlinking moves tail_. A surface released from the middle leaves a gap that
  // comes back once the surfaces after it are gone.
  const bool wasTail = surface == tail_;
  if (surface->poolPrevious) surface->poolPrevious->poolNext = surface->poolNext;
  else if (head_ == surface) head_ = surface->poolNext;
  if (surface->poolNext) surface->poolNext->poolPrevious = surface->poolPrevious;
  else if (tail_ == surface) tail_ = surface->poolPrevious;
  if (wasTail) {
    top_ = tail_ ? static_cast<uint32_t>(tail_->poolAddress + tail_->poolSize - base_) : 0;
  }
  surface->poolPrevious = surface->poolNext = nullptr;
  surface->poolAddress = nullptr;
  surface->poolSize = 0;
}

void RenderTargetPool::ResetTo(uint32_t top) {
  if (top > kBytes) top = kBytes;
  // Surfaces carved past the mark belong to the state being torn down: they
  // leave the list, so that nothing links to memory the state frees.
  while (tail_ && tail_->poolAddress >= base_ + top) {
    CRenderSurface* s = tail_;
    tail_ = s->poolPrevious;
    if (tail_) tail_->poolNext = nullptr;
    else head_ = nullptr;
    s->poolPrevious = s->poolNext = nullptr;
    s->poolAddress = nullptr;
    s->poolSize = 0;
  }
  top_ = top;
  // At the mark the saved count returns; elsewhere the count is held to the new top, so 1,000 used
  // with a top of 512 becomes 512.
  used_ = top == mark_ ? mark_used_ : (used_ < top ? used_ : top);
}

uint32_t RenderTargetPool::LiveCount() const {
  uint32_t n = 0;
  for (const CRenderSurface* s = head_; s; s = s->poolNext) ++n;
  return n;
}
