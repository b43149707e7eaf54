#pragma once
// What the OpenGL context's fixed-function state holds, as the device last
// set it: each state is a slot of up to four words, and a draw's setting
// goes to OpenGL only when it differs from the slot (or the slot is not
// known: at the start, and after anything else drew with the context, such
// as the window host's present). The cache only decides; the device makes
// the OpenGL call when Differs says so.
#include <array>
#include <cstdint>
#include <cstring>

namespace platform {

enum class GlStateSlot : uint8_t {
  kCullFaceEnable,
  kDepthTestEnable,
  kPolygonOffsetFillEnable,
  kDepthClampEnable,
  kBlendEnable,
  kStencilTestEnable,
  kScissorTestEnable,
  kPolygonMode,
  kFrontFace,
  kCullFace,
  kDepthFunc,
  kDepthMask,
  kPolygonOffset,  // factor and units, as float bits
  kBlendFunc,      // colour source, colour destination, alpha source, alpha destination
  kBlendEquation,
  kBlendColour,  // four floats, as bits
  kColourMask,   // red, green, blue, alpha
  kStencilFunc,  // function, reference, mask
  kStencilOp,    // fail, depth fail, pass
  kStencilMask,
  kScissorBox,  // x, y, width, height
  kCount
};

class GlStateCache {
 public:
  using Words = std::array<uint32_t, 4>;

  // True when `words` differ from the slot's or the slot is not known; the
  // slot then holds them (the caller sets them in OpenGL).
  bool Differs(GlStateSlot slot, Words words) {
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.known && s.words == words) {
      ++kept_;
      return false;
    }
    s.known = true;
    s.words = words;
    ++set_;
    return true;
  }
  bool Differs(GlStateSlot slot, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    return Differs(slot, Words{a, b, c, d});
  }
  static uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  }
  // Forgets every slot: the next setting of each goes to OpenGL.
  void Invalidate() {
    for (Slot& s : slots_) s.known = false;
  }
  // Settings passed to OpenGL and settings found already in place.
  uint64_t SetCount() const { return set_; }
  uint64_t KeptCount() const { return kept_; }

 private:
  struct Slot {
    bool known = false;
    Words words{};
  };
  std::array<Slot, static_cast<size_t>(GlStateSlot::kCount)> slots_{};
  uint64_t set_ = 0;
  uint64_t kept_ = 0;
};

}  // namespace platform
