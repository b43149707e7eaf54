/*
 * Acts as a graphics device that draws nothing: it takes the calls of a renderer, records them,
 * checks them against its tables and reports misuse as violations. Resources live in one table
 * where a handle's id is the index plus one, and slots of freed resources stay dead so that stale
 * handles are noticed. State setters store what they accept, and draws compare that state with the
 * bound streams, textures and programs. Clears and locks do touch memory, but a clear of a whole
 * 32-bit surface is kept as a pending fill until the memory is needed. Present swaps the front and
 * back memory under unchanged handles and advances the frame number that calls and violations are
 * stamped with.
 */
#include "platform/graphics/headless_graphics_device.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cwchar>

#include "core/debug/log.h"
#include "core/text/format_text.h"
#include "platform/clock/clock.h"
#include "platform/graphics/swizzle.h"
#include "platform/vm/virtual_memory.h"

namespace platform {

namespace {

// Violations past this many are still counted and may be logged, but their records are not kept,
// so CountViolations no longer sees them.
constexpr size_t kMaxKeptViolations = 4096;
constexpr uint32_t kMaxLoggedViolations = 100;
// 4,194,304 calls. Later ones are left out of the list in memory, while a call log file goes on
// receiving them.
constexpr size_t kMaxRecordedCalls = size_t{1} << 22;
// 256 MiB, the largest size CreateVertexBuffer accepts.
constexpr size_t kMaxBufferBytes = size_t{256} << 20;
// Shortest time between two presents of a paced device, in milliseconds: 1000 / 33 is about 30
// frames a second.
constexpr uint32_t kPaceMs = 33;

// Call arguments are stored as 32-bit integers, so floats go in as their bit pattern, without
// rounding: 1.0f becomes 0x3F800000. The copy through memcpy avoids the undefined behaviour of
// reading a float through an integer pointer.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Face 2, level 3 gives 515, which Present takes apart again as 515 / 256 and 515 % 256. Keys stay
// distinct while the level is below 256.
uint32_t LockKey(uint32_t level, uint32_t face) { return face * 256 + level; }

// The memory format of the frame buffers for a presentation format.
uint32_t FrameColourFormat(uint32_t back_format) {
  // The result is linear whichever layout was asked for, because the frame buffers are addressed
  // by row and pitch. Of the four formats Create lets through, the two without alpha map to one
  // result and the two with alpha to the other.
  switch (back_format) {
    case device_format::kX8R8G8B8:
    case device_format::kLinearX8R8G8B8:
      return device_format::kLinearX8R8G8B8;
    default:
      return device_format::kLinearA8R8G8B8;
  }
}

// All four hold a pixel in 32 bits. The frame buffer code depends on that where it divides a pitch
// by 4 and fills whole uint32_t pixels, so a format of another size can't simply be added here.
bool IsFrameColourFormat(uint32_t format) {
  return format == device_format::kA8R8G8B8 || format == device_format::kX8R8G8B8 ||
         format == device_format::kLinearA8R8G8B8 || format == device_format::kLinearX8R8G8B8;
}

// Packs the colour channels that `flags` names into a texel of `format`;
// `write_mask` gets the bits written.
uint32_t PackColour(const FormatInfo& info, uint32_t argb, uint32_t flags, uint32_t* write_mask) {
  // One channel: the clear flag that selects it, its bits in the texel, and the position of its 8
  // bits in the ARGB argument.
  struct Part {
    uint32_t flag, mask, shift;
  };
  // A luminance format names the same bits for red, green and blue. Red alone then supplies the
  // value; with the other two masks left in, three different channels would be ORed into the same
  // bits.
  const bool luminance =
      info.red_mask != 0 && info.red_mask == info.green_mask && info.red_mask == info.blue_mask;
  const Part parts[4] = {{kClearAlpha, info.alpha_mask, 24},
                         {kClearRed, info.red_mask, 16},
                         {kClearGreen, luminance ? 0 : info.green_mask, 8},
                         {kClearBlue, luminance ? 0 : info.blue_mask, 0}};
  uint32_t value = 0, written = 0;
  for (const Part& p : parts) {
    // A channel the format lacks is skipped here, which also protects the search below: with an
    // empty mask it would find no set bit to stop at.
    if (!(flags & p.flag) || p.mask == 0) continue;
    // Position of the lowest bit of the channel, then the length of its run of ones. A mask of
    // 0xF800 gives shift 11 and width 5.
    uint32_t shift = 0;
    while (((p.mask >> shift) & 1) == 0) ++shift;
    // The test against 32 comes first so that a channel reaching the top bit does not cause a
    // shift by 32, which is undefined.
    uint32_t width = 0;
    while (shift + width < 32 && ((p.mask >> (shift + width)) & 1)) ++width;
    const uint32_t channel = (argb >> p.shift) & 0xFF;
    // Scales 8 bits to the width of the channel by dropping or appending low bits. For width 5,
    // 0xFF becomes 31; for width 10 it becomes 1020 and not 1023, since the added bits are zero.
    const uint32_t field = width >= 8 ? channel << (width - 8) : channel >> (8 - width);
    value |= (field << shift) & p.mask;
    written |= p.mask;
  }
  *write_mask = written;
  return value;
}

// Replaces the bits in `mask` and keeps the others, going byte by byte in little-endian order, so
// `p` needs no alignment. With two bytes holding 0x1234, value 0xFFFF and mask 0x00FF, the texel
// becomes 0x12FF. `bytes` must not exceed 4, or the shifts would leave the 32-bit word.
void StoreTexel(uint8_t* p, uint32_t bytes, uint32_t value, uint32_t mask) {
  uint32_t old = 0;
  for (uint32_t i = 0; i < bytes; ++i) old |= uint32_t{p[i]} << (8 * i);
  const uint32_t v = (old & ~mask) | (value & mask);
  for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// List types need an exact multiple of their vertex count, while strips, fans and loops only need
// enough for a first primitive. Six vertices pass as a triangle list and seven fail, but seven
// pass as a strip. A count of zero fails for every type.
bool WholePrimitives(Primitive type, uint32_t count) {
  switch (type) {
    case Primitive::kPointList:
      return count >= 1;
    case Primitive::kLineList:
      return count >= 2 && count % 2 == 0;
    case Primitive::kLineLoop:
    case Primitive::kLineStrip:
      return count >= 2;
    case Primitive::kTriangleList:
      return count >= 3 && count % 3 == 0;
    case Primitive::kTriangleStrip:
    case Primitive::kTriangleFan:
      return count >= 3;
    case Primitive::kQuadList:
      return count >= 4 && count % 4 == 0;
  }
  // Reached by a value outside the enumeration, which a caller can produce with a cast; CheckDraw
  // then reports it as a bad primitive count.
  return false;
}

// The largest of `count` indices (0 for none), in a loop the compiler
// vectorises.
__attribute__((always_inline)) inline uint16_t LargestIndexLoop(const uint16_t* indices, uint32_t count) {
  // Because the loop is always inlined, it is compiled anew inside each caller with that caller's
  // instruction set. Starting from 0 is harmless, as no unsigned index is smaller.
  uint16_t largest = 0;
  for (uint32_t i = 0; i < count; ++i) largest = std::max(largest, indices[i]);
  return largest;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loop on 16 indices an instruction, for processors that have it.
__attribute__((target("avx2"))) uint16_t LargestIndexWide(const uint16_t* indices, uint32_t count) {
  // The inlined body takes on this function's AVX2 target, so it must not run on a processor
  // without AVX2.
  return LargestIndexLoop(indices, count);
}
#endif

// The largest of `count` (at least one) indices.
uint32_t LargestIndex(const uint16_t* indices, uint32_t count) {
#if defined(__x86_64__) && defined(__GNUC__)
  // The processor is asked once, on the first call, and the answer kept. Calling the wide version
  // without this test would fault with an illegal instruction on older processors.
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return LargestIndexWide(indices, count);
#endif
  return LargestIndexLoop(indices, count);
}

// An unused attribute passes whatever its other fields hold. Otherwise the stream must exist and
// the component count lie in 1 to 4. The last comparison relies on kPackedNormal being the highest
// valid type, so a type added after it would be refused until this changes.
bool AttributeOk(const VertexAttribute& a) {
  if (a.type == AttributeType::kNone) return true;
  if (a.stream >= kVertexStreams || a.count == 0 || a.count > 4) return false;
  return a.type <= AttributeType::kPackedNormal;
}

}  // namespace

// Gives fixed text for the log lines, so the result needs no freeing. The switch has no default
// case, which lets the compiler warn when a new violation has no name here.
const char* DeviceViolationName(DeviceViolation violation) {
  switch (violation) {
    case DeviceViolation::kDeadResource:
      return "dead resource";
    case DeviceViolation::kWrongResourceKind:
      return "wrong resource kind";
    case DeviceViolation::kBadResource:
      return "bad resource";
    case DeviceViolation::kReleaseUnderflow:
      return "release underflow";
    case DeviceViolation::kLockOutOfRange:
      return "lock out of range";
    case DeviceViolation::kUnlockWithoutLock:
      return "unlock without lock";
    case DeviceViolation::kLocksAtPresent:
      return "locks at present";
    case DeviceViolation::kDrawFromLocked:
      return "draw from locked texture";
    case DeviceViolation::kDrawOutOfRange:
      return "draw out of range";
    case DeviceViolation::kIndexOutOfRange:
      return "index out of range";
    case DeviceViolation::kPrimitiveCount:
      return "primitive count";
    case DeviceViolation::kNoStream:
      return "no stream";
    case DeviceViolation::kNoProgram:
      return "no program";
    case DeviceViolation::kStateOutOfTable:
      return "state out of table";
    case DeviceViolation::kConstantOutOfTable:
      return "constant out of table";
    case DeviceViolation::kPixelConstantRange:
      return "pixel constant range";
    case DeviceViolation::kProgramMemory:
      return "program memory";
    case DeviceViolation::kDepthTooSmall:
      return "depth too small";
    case DeviceViolation::kTargetFormat:
      return "target format";
    case DeviceViolation::kVisibilityPairing:
      return "visibility pairing";
    case DeviceViolation::kVisibilityNeverEnded:
      return "visibility never ended";
  }
  // A value outside the enumeration still gets a printable string, since the result goes straight
  // into a %s.
  return "?";
}

// Fills 32-bit pixels with one value. The C library's wide-character fill
// stores as many bytes at a time as the processor allows (it picks its code
// for the processor at start-up), where a plain loop would be stored a pixel
// at a time at ordinary optimisation.
void FillPixels(uint32_t* pixels, size_t count, uint32_t value) {
  // wchar_t is 32 bits on Linux but 16 on Windows, where a wide fill would write half pixels. The
  // count is in pixels in both branches, not in bytes.
  if constexpr (sizeof(wchar_t) == sizeof(uint32_t)) {
    std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(value), count);
  } else {
    std::fill_n(pixels, count, value);
  }
}

HeadlessGraphicsDevice::HeadlessGraphicsDevice() : gamma_(GammaRamp::Identity()) {
  // Handles are never reused: the table keeps room for a long run of level
  // loads, each of which makes its textures and its graphics block's
  // buffer, so that it does not move (and grow the runtime heap) mid-run.
  resources_.reserve(kReservedResources);
  // Builds the buffers from the initial params_, so that the three frame buffer handles name table
  // entries before the first Create. Other methods index the table with them unchecked.
  BuildFrameBuffers();
}

HeadlessGraphicsDevice::~HeadlessGraphicsDevice() = default;

// ---- Recording -----------------------------------------------------------------

void HeadlessGraphicsDevice::WriteFrameLine() {
  // The heading is written just ahead of the first entry of a frame. A frame in which nothing is
  // logged therefore gets no heading at all.
  if (logged_frame_ == presents_) return;
  logged_frame_ = presents_;
  std::fprintf(log_, "frame %u\n", presents_);
}

void HeadlessGraphicsDevice::KeepCall(DeviceOp op, std::initializer_list<uint32_t> args, const float* values,
                                      size_t count) {
  // Puts the integer arguments first and then the bit patterns of the float values. The frame
  // number is the count of presents completed so far.
  DeviceCall call;
  call.op = op;
  call.frame = presents_;
  call.args.assign(args.begin(), args.end());
  // A null `values` adds nothing, whatever `count` says, so setters can record a bad call before
  // they reject it.
  for (size_t i = 0; values && i < count; ++i) call.args.push_back(Bits(values[i]));
  // The text has to be made before the call is moved into the list below, which leaves `call`
  // without its arguments.
  if (log_) {
    WriteFrameLine();
    std::fprintf(log_, "%s\n", FormatDeviceCall(call).c_str());
  }
  if (record_calls_ && calls_.size() < kMaxRecordedCalls) calls_.push_back(std::move(call));
}

void HeadlessGraphicsDevice::SetCallLog(std::FILE* file) {
  log_ = file;
  // A marker that the present count does not normally reach, so the first entry in the new file
  // gets its own frame heading even when the current frame was already announced in the old one.
  // The previous file is neither flushed nor closed here.
  logged_frame_ = 0xFFFFFFFFu;
}

void HeadlessGraphicsDevice::Violation(DeviceViolation kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The variable arguments are consumed once, here, and the finished text serves the kept record,
  // the log and the call log alike.
  const std::string text = FormatTextV(format, args);
  va_end(args);
  // Counted before the limits are applied, so this total goes on rising after records are no
  // longer kept and messages no longer logged.
  ++violation_count_;
  if (violations_.size() < kMaxKeptViolations) violations_.push_back({kind, presents_, text});
  // The count already includes this violation: number 100 is still logged and is followed by the
  // notice, and number 101 is silent. The call log file below has no such limit.
  if (violation_count_ <= kMaxLoggedViolations) {
    LOG_WARN(logcat::kPlatform, "graphics device: %s: %s", DeviceViolationName(kind), text.c_str());
    if (violation_count_ == kMaxLoggedViolations)
      LOG_WARN(logcat::kPlatform, "graphics device: further violations are counted, not logged");
  }
  if (log_) {
    WriteFrameLine();
    std::fprintf(log_, "! %s: %s\n", DeviceViolationName(kind), text.c_str());
  }
}

// Looks through the kept records, so the answer cannot exceed 4096 even when the total is higher.
size_t HeadlessGraphicsDevice::CountViolations(DeviceViolation kind) const {
  return static_cast<size_t>(
      std::count_if(violations_.begin(), violations_.end(),
                    [kind](const DeviceViolationRecord& r) { return r.kind == kind; }));
}

void HeadlessGraphicsDevice::ClearViolations() {
  violations_.clear();
  // Restarting the total also restarts logging, which is tied to it: the next 100 violations are
  // logged again.
  violation_count_ = 0;
}

// ---- Resources ------------------------------------------------------------------

ResourceHandle HeadlessGraphicsDevice::Add(Resource resource) {
  // Takes over the resource and gives it one reference unless it already has some. The id is the
  // table size after the insertion, so the first resource is #1 and 0 remains free to mean no
  // resource.
  resource.alive = true;
  if (resource.refs == 0) resource.refs = 1;
  // The insertion can move the whole table, so a Resource reference taken earlier must not be used
  // after it. A pointer into `owned` stays valid, because moving a vector hands over its buffer.
  resources_.push_back(std::move(resource));
  ++live_resources_;
  return ResourceHandle{static_cast<uint32_t>(resources_.size())};
}

// Checks a handle in full and reports the first thing wrong with it: no live resource, or one of
// another kind. `use` names the call for the message. If neither fault is found, it returns the
// resource.
HeadlessGraphicsDevice::Resource* HeadlessGraphicsDevice::NotFound(ResourceHandle handle, Kind kind,
                                                                   const char* use) {
  // The order matters: 0 and ids past the end must be ruled out before id - 1 is used as an index.
  if (handle.id == 0 || handle.id > resources_.size() || !resources_[handle.id - 1].alive) {
    Violation(DeviceViolation::kDeadResource, "%s: handle #%u names no live resource", use, handle.id);
    return nullptr;
  }
  Resource& r = resources_[handle.id - 1];
  if (r.kind != kind) {
    // Indexed by the value of Kind, so the names must keep its order and a new kind needs a name
    // here.
    static const char* const kKinds[] = {"texture", "vertex buffer", "palette"};
    Violation(DeviceViolation::kWrongResourceKind, "%s: #%u is a %s, not a %s", use, handle.id,
              kKinds[static_cast<int>(r.kind)], kKinds[static_cast<int>(kind)]);
    return nullptr;
  }
  return &r;
}

void HeadlessGraphicsDevice::FreeResource(Resource& resource) {
  // Memory the resource does not own outlives it: whoever uses it next reads
  // the clear as if it had been written when it was asked for.
  if (resource.owned.empty() && !resource.frame_buffer) ApplyPendingFill(resource);
  // The slot stays in the table, marked dead. That is what lets later use of the old handle be
  // reported instead of reaching some other resource.
  resource.alive = false;
  resource.fill_pending = false;
  resource.lock_wrote = false;
  resource.shared = false;
  resource.memory = nullptr;
  resource.bytes = 0;
  resource.extent = 0;
  // Swapping with an empty vector gives the memory back at once, where clear() would keep the
  // capacity for the life of the slot.
  std::vector<uint8_t>().swap(resource.owned);
  // Levels still locked are given up. Anything written to their staging copies is lost, since only
  // UnlockTexture writes it back.
  DropLocks(resource);
  --live_resources_;
}

// held_locks_ counts locked levels, not nested locks, so each entry takes off one however deep its
// count is. This matches LockTexture, which adds one on the first lock of a level.
void HeadlessGraphicsDevice::DropLocks(Resource& resource) {
  for (const auto& [key, lock] : resource.locks)
    if (lock.count > 0) --held_locks_;
  resource.locks.clear();
}

// Runs at construction and on each successful Create. The first run makes the three table entries;
// later runs give the same handles new memory, so handles and reference counts held outside
// survive a Create.
void HeadlessGraphicsDevice::BuildFrameBuffers() {
  const uint32_t width = params_.width, height = params_.height;
  TextureDesc colour;
  colour.width = width;
  colour.height = height;
  colour.format = FrameColourFormat(params_.back_format);
  colour.pitch = RowPitch(colour.format, width);
  // Sized by the pitch and not the width, so any padding RowPitch adds to a row has room. The
  // product is formed in size_t to keep it from overflowing 32 bits.
  const size_t pixels = size_t{colour.pitch / 4} * height;
  front_ = PixelBuffer(pixels);
  back_ = PixelBuffer(pixels);
  const bool has_depth = params_.depth_format != 0;
  TextureDesc depth = colour;
  // Every choice but the linear 16-bit one is stored as linear 24-bit depth with 8-bit stencil.
  // The description is filled in even when no depth buffer was asked for; then the entry simply
  // has no memory.
  depth.format = params_.depth_format == device_format::kLinearD16 ? device_format::kLinearD16
                                                                   : device_format::kLinearD24S8;
  depth.pitch = RowPitch(depth.format, width);
  // Rounded up to whole 32-bit units, because 16-bit depth can end in half of one: 6 bytes would
  // take (6 + 3) / 4 = 2 units.
  depth_ = PixelBuffer(has_depth ? (size_t{depth.pitch} * height + 3) / 4 : 0);

  // Prepares one table entry for new memory. State that belonged to the old memory, such as a
  // pending fill or held locks, must go, or it would be applied to the new buffer.
  auto place = [&](ResourceHandle& handle, const TextureDesc& desc, bool present) {
    if (!handle) {
      Resource r;
      r.frame_buffer = true;
      handle = Add(std::move(r));
    }
    // Looked up after Add, which may have moved the table.
    Resource& r = resources_[handle.id - 1];
    r.desc = desc;
    r.fill_pending = false;
    r.lock_wrote = false;
    DropLocks(r);
    if (!present) {
      r.memory = nullptr;
      r.bytes = 0;
    }
  };
  place(back_handle_, colour, true);
  place(front_handle_, colour, true);
  place(depth_handle_, depth, has_depth);
  // Must follow all three place calls, since it indexes the table with each of the handles and a
  // handle of 0 would point outside it.
  RefreshFrameBufferMemory();
  // Gives a buffer its starting contents as a pending fill, which costs nothing until the memory
  // is read. An entry without memory gets none.
  auto start_filled = [&](ResourceHandle handle, uint32_t value) {
    Resource& r = resources_[handle.id - 1];
    r.fill_pending = r.memory != nullptr;
    r.fill_value = value;
  };
  // Opaque black: alpha 0xFF, colour zero.
  start_filled(back_handle_, 0xFF000000u);
  start_filled(front_handle_, 0xFF000000u);
  // Both values put depth at its farthest. The 16-bit value holds two texels of 0xFFFF, and the
  // other has 0xFFFFFF in the upper 24 bits with stencil 0 below, the same layout Clear writes.
  start_filled(depth_handle_, depth.format == device_format::kLinearD16 ? 0xFFFFFFFFu : 0xFFFFFF00u);
  // A new set of buffers also resets the targets to the device's own and the viewport to the full
  // size, so a render target set earlier has to be set again after Create.
  colour_target_ = back_handle_;
  depth_target_ = has_depth ? depth_handle_ : ResourceHandle{};
  viewport_[0] = viewport_[1] = 0;
  viewport_[2] = width;
  viewport_[3] = height;
  viewport_z_[0] = 0.0f;
  viewport_z_[1] = 1.0f;
}

void HeadlessGraphicsDevice::ApplyPendingFill(Resource& resource) {
  if (!resource.fill_pending) return;
  // Cleared before the write, so a fill is carried out at most once. Whoever reads or partly
  // writes the memory needs this call first, or would see contents from before the clear.
  resource.fill_pending = false;
  // The fill covers the extent, the bytes the resource itself uses, and not `bytes`, which for
  // memory lent by the caller may reach further.
  if (resource.memory)
    FillPixels(reinterpret_cast<uint32_t*>(resource.memory), resource.extent / 4, resource.fill_value);
}

// Finds live resources that lie over the same caller-supplied memory and marks both sides as
// shared, which makes Clear write at once. `fresh` must have its memory and extent set but not yet
// be in the table, or it would match itself.
void HeadlessGraphicsDevice::MarkSharedMemory(Resource& fresh) {
  const uint8_t* begin = fresh.memory;
  const uint8_t* end = begin + fresh.extent;
  for (Resource& other : resources_) {
    if (!other.alive || !other.memory || !other.owned.empty() || other.frame_buffer) continue;
    // Ranges are half open: bytes 0 to 64 and 64 to 128 touch without overlapping.
    if (other.memory < end && begin < other.memory + other.extent) {
      // The other resource's waiting clear was asked for before `fresh` existed, so it has to be
      // in memory before `fresh` can read or write there.
      ApplyPendingFill(other);
      other.shared = true;
      fresh.shared = true;
    }
  }
}

// Points the table entries at the memory the three buffers hold now. It has to run after every
// rebuild or swap of the buffers, because the entries keep raw pointers. Sizes are 4 bytes a unit,
// also for 16-bit depth, and an empty depth buffer becomes null.
void HeadlessGraphicsDevice::RefreshFrameBufferMemory() {
  Resource& back = resources_[back_handle_.id - 1];
  back.memory = reinterpret_cast<uint8_t*>(back_.data());
  back.bytes = back.extent = back_.size() * 4;
  Resource& front = resources_[front_handle_.id - 1];
  front.memory = reinterpret_cast<uint8_t*>(front_.data());
  front.bytes = front.extent = front_.size() * 4;
  Resource& depth = resources_[depth_handle_.id - 1];
  depth.memory = depth_.empty() ? nullptr : reinterpret_cast<uint8_t*>(depth_.data());
  depth.bytes = depth.extent = depth_.size() * 4;
}

ResourceHandle HeadlessGraphicsDevice::CreateTexture(const TextureDesc& desc, uint8_t* memory, size_t bytes) {
  std::string error;
  ResourceHandle handle;
  // Either failure leaves the handle at 0, and the call is still recorded with that id. The size
  // check applies to memory lent by the caller, which must hold the whole texture.
  if (!CheckTextureDesc(desc, &error)) {
    Violation(DeviceViolation::kBadResource, "texture: %s", error.c_str());
  } else if (memory && TextureByteSize(desc) > bytes) {
    Violation(DeviceViolation::kBadResource, "texture of %llu bytes over %zu bytes of memory",
              static_cast<unsigned long long>(TextureByteSize(desc)), bytes);
  } else {
    Resource r;
    r.kind = Kind::kTexture;
    r.desc = desc;
    if (memory) {
      r.memory = memory;
      // `bytes` is what the caller lent and bounds the locks; `extent` is what the texture
      // occupies and bounds fills and the search for overlaps.
      r.bytes = bytes;
      r.extent = TextureByteSize(desc);
      MarkSharedMemory(r);
    } else {
      r.owned.assign(TextureByteSize(desc), 0);
      // Still valid after the resource is moved into the table, since the vector's buffer moves
      // along with it.
      r.memory = r.owned.data();
      r.bytes = r.extent = r.owned.size();
    }
    // The contents count as written from the start, so the first deferred clear will discard them.
    r.lock_wrote = true;
    handle = Add(std::move(r));
  }
  // Recorded last, when the new id is known. Any violation of the same call therefore stands
  // before it in the call log.
  Record(DeviceOp::kCreateTexture, {handle.id, static_cast<uint32_t>(desc.kind), desc.width, desc.height,
                                    desc.depth, desc.levels, desc.format, memory ? 1u : 0u});
  return handle;
}

ResourceHandle HeadlessGraphicsDevice::CreateVertexBuffer(size_t bytes, uint8_t* memory) {
  ResourceHandle handle;
  // An empty or oversized buffer yields handle 0. Up to the limit the size also fits the 32-bit
  // argument recorded below.
  if (bytes == 0 || bytes > kMaxBufferBytes) {
    Violation(DeviceViolation::kBadResource, "vertex buffer of %zu bytes", bytes);
  } else {
    Resource r;
    r.kind = Kind::kBuffer;
    // Memory and extent are set before MarkSharedMemory, which compares them with the other
    // resources. Without caller memory the pointer is null until the zeroed buffer exists.
    r.memory = memory;
    r.bytes = r.extent = bytes;
    if (memory) {
      MarkSharedMemory(r);
    } else {
      r.owned.assign(bytes, 0);
      r.memory = r.owned.data();
    }
    handle = Add(std::move(r));
  }
  Record(DeviceOp::kCreateVertexBuffer, {handle.id, static_cast<uint32_t>(bytes), memory ? 1u : 0u});
  return handle;
}

ResourceHandle HeadlessGraphicsDevice::CreatePalette() {
  Resource r;
  r.kind = Kind::kPalette;
  // Room for 256 entries of 4 bytes, 1024 bytes in all, starting at zero.
  r.owned.assign(256 * 4, 0);
  r.memory = r.owned.data();
  r.bytes = r.extent = r.owned.size();
  const ResourceHandle handle = Add(std::move(r));
  Record(DeviceOp::kCreatePalette, {handle.id});
  return handle;
}

void HeadlessGraphicsDevice::AddRef(ResourceHandle resource) {
  // Tested by hand because a resource of any kind may be referenced, while the shared lookup
  // insists on one kind.
  if (resource.id == 0 || resource.id > resources_.size() || !resources_[resource.id - 1].alive) {
    Violation(DeviceViolation::kDeadResource, "AddRef: handle #%u names no live resource", resource.id);
    Record(DeviceOp::kAddRef, {resource.id, 0});
    return;
  }
  Resource& r = resources_[resource.id - 1];
  ++r.refs;
  // Records the count after the increment; a dead handle is recorded with 0, which a live one
  // cannot show here.
  Record(DeviceOp::kAddRef, {resource.id, r.refs});
}

// Returns the references left, or 0 for a handle that names nothing live. The last release frees
// the resource, except for the device's own frame buffers.
uint32_t HeadlessGraphicsDevice::Release(ResourceHandle resource) {
  if (resource.id == 0 || resource.id > resources_.size() || !resources_[resource.id - 1].alive) {
    Violation(DeviceViolation::kDeadResource, "Release: handle #%u names no live resource", resource.id);
    Record(DeviceOp::kRelease, {resource.id, 0});
    return 0;
  }
  Resource& r = resources_[resource.id - 1];
  // The remaining reference of a frame buffer belongs to the device. GetFrameSurface adds one for
  // its caller, so balanced use brings the count back to 1 and stops there.
  if (r.frame_buffer && r.refs == 1) {
    Violation(DeviceViolation::kReleaseUnderflow, "Release: #%u is the device's own frame buffer",
              resource.id);
    Record(DeviceOp::kRelease, {resource.id, r.refs});
    return r.refs;
  }
  --r.refs;
  Record(DeviceOp::kRelease, {resource.id, r.refs});
  // The slot is emptied but not removed from the table, so reading `r` afterwards is still valid.
  if (r.refs == 0) FreeResource(r);
  return r.refs;
}

// A plain query: a dead handle gives null without a violation, and nothing is recorded. The
// pointer for the back or front buffer must be fetched again after Present, which exchanges the
// memory behind those handles.
uint8_t* HeadlessGraphicsDevice::ResourceMemory(ResourceHandle resource) {
  if (resource.id == 0 || resource.id > resources_.size() || !resources_[resource.id - 1].alive)
    return nullptr;
  Resource& r = resources_[resource.id - 1];
  Exposed(r);
  return r.memory;
}

size_t HeadlessGraphicsDevice::ResourceBytes(ResourceHandle resource) {
  if (resource.id == 0 || resource.id > resources_.size() || !resources_[resource.id - 1].alive) return 0;
  return resources_[resource.id - 1].bytes;
}

// On failure `desc` is left untouched and no violation is raised, so callers can use this to ask
// whether a handle is a live texture.
bool HeadlessGraphicsDevice::GetTextureDesc(ResourceHandle texture, TextureDesc* desc) {
  if (texture.id == 0 || texture.id > resources_.size()) return false;
  const Resource& r = resources_[texture.id - 1];
  if (!r.alive || r.kind != Kind::kTexture) return false;
  *desc = r.desc;
  return true;
}

LockedBox HeadlessGraphicsDevice::LockTexture(ResourceHandle texture, uint32_t level, uint32_t face,
                                              uint32_t flags) {
  // Recorded before the checks, so a refused lock shows up in the call list too. Swizzled levels
  // are handed out as a linear copy that the last unlock writes back; other formats give a pointer
  // straight into the texture.
  Record(DeviceOp::kLockTexture, {texture.id, level, face, flags});
  Resource* r = Find(texture, Kind::kTexture, "LockTexture");
  if (!r) return {};
  Exposed(*r);
  TextureLevel shape;
  // FindTextureLevel must succeed before `shape` is read, which the order of the conditions
  // ensures. The end of the level is then compared with the memory available.
  if (!r->memory || !FindTextureLevel(r->desc, level, face, &shape) ||
      shape.offset + shape.bytes > r->bytes) {
    Violation(DeviceViolation::kLockOutOfRange, "LockTexture: #%u has no level %u of face %u", texture.id,
              level, face);
    return {};
  }
  // The entry is created only now, so a refused lock leaves nothing behind to unlock.
  Lock& lock = r->locks[LockKey(level, face)];
  // A nested lock gets the same box. Making the staging copy again would wipe out what the first
  // holder has already written to it.
  if (lock.count++ > 0) return lock.box;
  ++held_locks_;
  LockedBox& box = lock.box;
  box.width = shape.width;
  box.height = shape.height;
  box.depth = shape.depth;
  uint8_t* level_memory = r->memory + shape.offset;
  const FormatInfo* info = FindFormatInfo(r->desc.format);
  if (info->storage == FormatStorage::kSwizzled) {
    const uint32_t n = info->bits / 8;
    // The linear copy has no padding: a level 8 texels wide and 8 high at 4 bytes a texel has rows
    // of 32 bytes and slices of 256.
    box.row_pitch = shape.width * n;
    box.slice_pitch = box.row_pitch * shape.height;
    lock.staging.resize(size_t{box.slice_pitch} * shape.depth);
    UnswizzleBox(level_memory, shape.bytes, lock.staging.data(), lock.staging.size(), box.row_pitch,
                 box.slice_pitch, shape.width, shape.height, shape.depth, n);
    box.bits = lock.staging.data();
  } else {
    box.row_pitch = shape.row_pitch;
    box.slice_pitch = shape.slice_pitch;
    box.bits = level_memory;
  }
  return box;
}

void HeadlessGraphicsDevice::UnlockTexture(ResourceHandle texture, uint32_t level, uint32_t face) {
  Record(DeviceOp::kUnlockTexture, {texture.id, level, face});
  Resource* r = Find(texture, Kind::kTexture, "UnlockTexture");
  if (!r) return;
  const auto it = r->locks.find(LockKey(level, face));
  // An unlock is matched by level and face, so each locked level has to be released separately.
  if (it == r->locks.end() || it->second.count == 0) {
    Violation(DeviceViolation::kUnlockWithoutLock, "UnlockTexture: level %u of face %u of #%u is not locked",
              level, face, texture.id);
    return;
  }
  Lock& lock = it->second;
  // Only the unlock that matches the first lock goes on. Until then, writes to a swizzled level
  // exist solely in the staging copy.
  if (--lock.count > 0) return;
  // A staging copy exists just for swizzled formats. The level was already checked when it was
  // locked, so the result of the second lookup is not tested.
  if (!lock.staging.empty()) {
    TextureLevel shape;
    FindTextureLevel(r->desc, level, face, &shape);
    const uint32_t n = FindFormatInfo(r->desc.format)->bits / 8;
    SwizzleBox(lock.staging.data(), lock.staging.size(), lock.box.row_pitch, lock.box.slice_pitch,
               r->memory + shape.offset, shape.bytes, shape.width, shape.height, shape.depth, n);
  }
  // This destroys the staging copy and invalidates `lock`, so it has to come after the write-back.
  r->locks.erase(it);
  --held_locks_;
}

// ---- Presentation -------------------------------------------------------------

bool HeadlessGraphicsDevice::Create(const PresentParams& params) {
  Record(DeviceOp::kCreate, {params.width, params.height, params.back_format, params.depth_format,
                             params.multisample, params.flags, params.refresh_rate, params.interval});
  // Zero asks for no depth buffer.
  const bool depth_ok = params.depth_format == 0 || params.depth_format == device_format::kD24S8 ||
                        params.depth_format == device_format::kLinearD24S8 ||
                        params.depth_format == device_format::kLinearD16;
  // The width must be a multiple of 16: 640 passes and 650 does not. A refused Create leaves the
  // previous parameters and buffers in place.
  if (params.width == 0 || params.height == 0 || params.width > kMaxTextureEdge ||
      params.height > kMaxTextureEdge || params.width % 16 != 0 || !IsFrameColourFormat(params.back_format) ||
      !depth_ok) {
    Violation(DeviceViolation::kBadResource, "presentation of %u x %u, format 0x%X", params.width,
              params.height, params.back_format);
    return false;
  }
  // Must come first, as BuildFrameBuffers takes sizes and formats from params_.
  params_ = params;
  BuildFrameBuffers();
  return true;
}

bool HeadlessGraphicsDevice::Reset(const PresentParams& params) {
  Record(DeviceOp::kReset, {params.width, params.height, params.back_format, params.depth_format,
                            params.multisample, params.flags, params.refresh_rate, params.interval});
  // Size and formats must equal those in use; the other parameters may change. The buffers are not
  // rebuilt, so handles, contents and targets all survive a reset.
  if (params.width != params_.width || params.height != params_.height ||
      params.back_format != params_.back_format || params.depth_format != params_.depth_format) {
    Violation(DeviceViolation::kBadResource, "reset to another size or format (%u x %u, 0x%X)", params.width,
              params.height, params.back_format);
    return false;
  }
  params_ = params;
  return true;
}

void HeadlessGraphicsDevice::Present() {
  // The table is walked only while some level is locked, which spares the usual present the cost.
  // Locks found are reported but stay held, and would be reported again at the next present.
  for (size_t i = 0; held_locks_ > 0 && i < resources_.size(); ++i) {
    const Resource& r = resources_[i];
    if (!r.alive) continue;
    for (const auto& [key, lock] : r.locks)
      if (lock.count > 0)
        Violation(DeviceViolation::kLocksAtPresent, "level %u of face %u of #%zu is still locked", key % 256,
                  key / 256, i + 1);
  }
  if (frame_locked_) Violation(DeviceViolation::kLocksAtPresent, "the frame surface is still locked");
  if (paced_) {
    const uint32_t now = Clock().TickCount();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32, leaving 1 ms to sleep.
    const uint32_t since = now - last_present_ms_;
    // The first present does not wait, as there is no earlier one to measure from.
    if (presents_ > 0 && since < kPaceMs) Clock().Sleep(kPaceMs - since);
    // Read again after the sleep, so the next interval starts from the real moment of waking.
    last_present_ms_ = Clock().TickCount();
  }
  // Recorded before the frame number rises, so a present belongs to the frame it ends.
  Record(DeviceOp::kPresent, {});
  front_.swap(back_);
  Resource& back = resources_[back_handle_.id - 1];
  Resource& front = resources_[front_handle_.id - 1];
  // A pending fill and the written mark describe the memory, not the handle, so they must change
  // sides with it. Otherwise a clear of the frame just finished would be applied to the wrong
  // buffer.
  std::swap(back.fill_pending, front.fill_pending);
  std::swap(back.fill_value, front.fill_value);
  std::swap(back.lock_wrote, front.lock_wrote);
  RefreshFrameBufferMemory();
  ++presents_;
}

ResourceHandle HeadlessGraphicsDevice::GetFrameSurface(FrameBuffer which) {
  ResourceHandle handle = which == FrameBuffer::kBack    ? back_handle_
                          : which == FrameBuffer::kFront ? front_handle_
                          : params_.depth_format != 0    ? depth_handle_
                                                         : ResourceHandle{};
  // The added reference belongs to the caller, who gives it back with Release. Asking for a depth
  // buffer that was not configured yields handle 0 and adds none.
  if (handle) ++resources_[handle.id - 1].refs;
  Record(DeviceOp::kGetFrameSurface, {static_cast<uint32_t>(which), handle.id});
  return handle;
}

void HeadlessGraphicsDevice::SetGammaRamp(const GammaRamp& ramp) {
  // The record keeps just the two ends of each channel; the whole ramp is stored below.
  Record(DeviceOp::kSetGammaRamp,
         {ramp.red[0], ramp.red[255], ramp.green[0], ramp.green[255], ramp.blue[0], ramp.blue[255]});
  gamma_ = ramp;
}

LockedSurface HeadlessGraphicsDevice::LockFrameSurface(uint32_t flags) {
  Record(DeviceOp::kLockFrameSurface, {flags});
  // One lock at a time: a second attempt gets an empty surface and the first lock stays valid.
  if (frame_locked_) return {};
  frame_locked_ = true;
  // The caller receives a bare pointer to the front buffer, so a clear still waiting has to be
  // written now, and the buffer counts as written from here on.
  ApplyPendingFill(resources_[front_handle_.id - 1]);
  resources_[front_handle_.id - 1].lock_wrote = true;
  // The pitch returned is in pixels, not in bytes.
  const uint32_t pitch = RowPitch(FrameColourFormat(params_.back_format), params_.width) / 4;
  return {front_.data(), params_.width, params_.height, pitch};
}

std::vector<uint32_t> HeadlessGraphicsDevice::CaptureFrame() const {
  // A const method cannot carry out the fill, so it builds the picture the fill would give. Either
  // way the result has one value for each pixel of the buffer, row padding included.
  if (front_handle_ && resources_[front_handle_.id - 1].fill_pending)
    return std::vector<uint32_t>(front_.size(), resources_[front_handle_.id - 1].fill_value);
  return std::vector<uint32_t>(front_.begin(), front_.end());
}

void HeadlessGraphicsDevice::UnlockFrameSurface() {
  Record(DeviceOp::kUnlockFrameSurface, {});
  if (!frame_locked_) Violation(DeviceViolation::kUnlockWithoutLock, "the frame surface is not locked");
  frame_locked_ = false;
}

// ---- Targets and clears --------------------------------------------------------

void HeadlessGraphicsDevice::SetRenderTarget(ResourceHandle colour, ResourceHandle depth) {
  // A null colour handle keeps the current colour target, while a null depth handle removes the
  // depth surface. Both targets are assigned at the end, so a call refused halfway changes
  // neither.
  Record(DeviceOp::kSetRenderTarget, {colour.id, depth.id});
  const Resource* target = nullptr;
  if (colour) {
    Resource* r = Find(colour, Kind::kTexture, "SetRenderTarget colour");
    if (!r) return;
    if (IsDepthFormat(r->desc.format)) {
      Violation(DeviceViolation::kTargetFormat, "colour target #%u has depth format 0x%X", colour.id,
                r->desc.format);
      return;
    }
    target = r;
  } else if (colour_target_ && colour_target_.id <= resources_.size()) {
    // Needed just for the size comparison below, as the current target stays in use.
    target = &resources_[colour_target_.id - 1];
  }
  if (depth) {
    Resource* d = Find(depth, Kind::kTexture, "SetRenderTarget depth");
    if (!d) return;
    if (!IsDepthFormat(d->desc.format)) {
      Violation(DeviceViolation::kTargetFormat, "depth surface #%u has colour format 0x%X", depth.id,
                d->desc.format);
      return;
    }
    // Reported but not refused: the depth surface is bound all the same.
    if (target && (d->desc.width < target->desc.width || d->desc.height < target->desc.height))
      Violation(DeviceViolation::kDepthTooSmall, "depth surface #%u of %u x %u under a target of %u x %u",
                depth.id, d->desc.width, d->desc.height, target->desc.width, target->desc.height);
  }
  if (colour) colour_target_ = colour;
  depth_target_ = depth;
}

void HeadlessGraphicsDevice::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float min_z,
                                         float max_z) {
  Record(DeviceOp::kSetViewport, {x, y, width, height, Bits(min_z), Bits(max_z)});
  // Stored as given, without a check against the target; Clear cuts the rectangle to the surface
  // when it uses it.
  viewport_[0] = x;
  viewport_[1] = y;
  viewport_[2] = width;
  viewport_[3] = height;
  viewport_z_[0] = min_z;
  viewport_z_[1] = max_z;
}

void HeadlessGraphicsDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  Record(DeviceOp::kClear, {flags, argb, Bits(z), stencil});
  // Writes `value` under `mask` into the part of a surface that the viewport covers. Targets that
  // are null or dead are passed over without a violation.
  auto fill = [&](ResourceHandle handle, uint32_t value, uint32_t mask) {
    if (!handle || handle.id > resources_.size() || !resources_[handle.id - 1].alive) return;
    Resource& r = resources_[handle.id - 1];
    const FormatInfo* info = FindFormatInfo(r.desc.format);
    // Single texels can be stored only where each one takes whole bytes of its own, which rules
    // out block-compressed formats.
    if (!r.memory || !info || info->storage == FormatStorage::kBlock || info->bits % 8 != 0) return;
    const uint32_t n = info->bits / 8;
    // The start is cut to the surface and the size to what is left beyond it, so the sum cannot
    // overflow. With a surface 640 wide, x 600 and width 100 give x0 = 600 and x1 = 600 + min(100,
    // 40) = 640.
    const uint32_t x0 = std::min(viewport_[0], r.desc.width), y0 = std::min(viewport_[1], r.desc.height);
    const uint32_t x1 = std::min(r.desc.width, x0 + std::min(viewport_[2], r.desc.width - x0));
    const uint32_t y1 = std::min(r.desc.height, y0 + std::min(viewport_[3], r.desc.height - y0));
    const bool whole = x0 == 0 && y0 == 0 && x1 == r.desc.width && y1 == r.desc.height;
    // 32 bits are handled apart because shifting a 32-bit one by 32 is undefined.
    const uint32_t full_mask = info->bits == 32 ? 0xFFFFFFFFu : (1u << info->bits) - 1;
    if (whole && n == 4 && (mask & full_mask) == full_mask) {
      // The whole buffer at once when nothing restricts the clear: the fill
      // waits until the memory is next used, unless another resource reads
      // the same memory.
      if (r.shared) {
        FillPixels(reinterpret_cast<uint32_t*>(r.memory), r.extent / 4, value);
        return;
      }
      // Old contents are about to be replaced entirely, so they need not be kept. The mark makes
      // repeated clears with no write between them discard once.
      if (r.lock_wrote) vm::Discard(r.memory, r.extent);
      r.lock_wrote = false;
      // A later whole clear merely replaces the value, so several in a row cost one fill.
      r.fill_pending = true;
      r.fill_value = value;
      return;
    }
    // From here single texels are changed, and StoreTexel reads the old value back. An earlier
    // deferred clear has to be in memory before that.
    Exposed(r);
    const bool swizzled = info->storage == FormatStorage::kSwizzled;
    const SwizzleMasks masks = MakeSwizzleMasks(r.desc.width, r.desc.height, 1);
    // Swizzled surfaces have no real pitch; their offsets come from interleaving the coordinates
    // through the masks.
    const uint32_t pitch = swizzled ? r.desc.width * n : TexturePitch(r.desc);
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) {
        const size_t at =
            swizzled ? size_t{SwizzledIndex(masks, x, y, 0)} * n : size_t{pitch} * y + size_t{x} * n;
        // Texels past the end of the resource's memory are skipped.
        if (at + n <= r.bytes) StoreTexel(r.memory + at, n, value, mask);
      }
  };
  if (flags & kClearColour) {
    if (colour_target_ && colour_target_.id <= resources_.size() && resources_[colour_target_.id - 1].alive) {
      const FormatInfo* info = FindFormatInfo(resources_[colour_target_.id - 1].desc.format);
      if (info) {
        uint32_t mask = 0;
        // The mask covers just the channels named in `flags`, so clearing alpha alone leaves the
        // colour bits as they were.
        const uint32_t value = PackColour(*info, argb, flags, &mask);
        fill(colour_target_, value, mask);
      }
    }
  }
  if ((flags & (kClearDepth | kClearStencil)) && depth_target_ && depth_target_.id <= resources_.size() &&
      resources_[depth_target_.id - 1].alive) {
    const uint32_t format = resources_[depth_target_.id - 1].desc.format;
    // std::clamp passes NaN through, and converting NaN to an integer is undefined, so NaN is
    // turned into the farthest depth first.
    const float clamped = std::isnan(z) ? 1.0f : std::clamp(z, 0.0f, 1.0f);
    if (format == device_format::kLinearD16) {
      if (flags & kClearDepth) fill(depth_target_, static_cast<uint32_t>(clamped * 65535.0f), 0xFFFF);
    } else {
      // The product is formed in double, which holds it exactly, so it is truncated and not
      // rounded up beforehand: 1.0 gives 0xFFFFFF and 0.5 gives 0x7FFFFF.
      const uint32_t depth24 = static_cast<uint32_t>(static_cast<double>(clamped) * 16777215.0);
      const uint32_t value = depth24 << 8 | (stencil & 0xFF);
      // Depth lies in the upper 24 bits and stencil in the lower 8. Clearing one alone leaves the
      // other as it was, but then goes texel by texel, because the mask is not full.
      const uint32_t mask =
          ((flags & kClearDepth) ? 0xFFFFFF00u : 0u) | ((flags & kClearStencil) ? 0xFFu : 0u);
      fill(depth_target_, value, mask);
    }
  }
}

// ---- States ----------------------------------------------------------------------

void HeadlessGraphicsDevice::SetRenderState(uint32_t state, uint32_t value) {
  Record(DeviceOp::kSetRenderState, {state, value});
  // The state number is used directly as an index, so an unknown one is recorded and reported but
  // not stored.
  if (state >= kRenderStateCount) {
    Violation(DeviceViolation::kStateOutOfTable, "render state 0x%X (value 0x%X)", state, value);
    return;
  }
  render_states_[state] = value;
}

void HeadlessGraphicsDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  Record(DeviceOp::kSetTextureStageState, {stage, state, value});
  if (stage >= kTextureStages || state >= kTextureStageStateCount) {
    Violation(DeviceViolation::kStateOutOfTable, "texture-stage state 0x%X of stage %u", state, stage);
    return;
  }
  stage_states_[stage][state] = value;
}

uint32_t HeadlessGraphicsDevice::TextureStageState(uint32_t stage, uint32_t state) const {
  // Out-of-range questions read as 0 and raise no violation, unlike the setter.
  return stage < kTextureStages && state < kTextureStageStateCount ? stage_states_[stage][state] : 0;
}

void HeadlessGraphicsDevice::SetTexture(uint32_t stage, ResourceHandle texture, uint32_t view) {
  Record(DeviceOp::kSetTexture, {stage, texture.id, view});
  // The view is checked and recorded but not kept with the stage.
  if (stage >= kTextureStages || view > 1) {
    Violation(DeviceViolation::kStateOutOfTable, "texture stage %u, view %u", stage, view);
    return;
  }
  // A null handle is valid and empties the stage; a bad one leaves the earlier binding in place.
  if (texture && !Find(texture, Kind::kTexture, "SetTexture")) return;
  // Binding does not raise the reference count. If the texture is freed while bound, the next draw
  // finds the dead handle and reports it.
  textures_[stage] = texture;
}

void HeadlessGraphicsDevice::SetPalette(ResourceHandle palette) {
  Record(DeviceOp::kSetPalette, {palette.id});
  if (palette && !Find(palette, Kind::kPalette, "SetPalette")) return;
  palette_ = palette;
}

void HeadlessGraphicsDevice::SetTransform(TransformSlot slot, const float matrix[16]) {
  // The matrix goes into the record and is not stored. A null matrix is recorded without values
  // and then reported.
  RecordValues(DeviceOp::kSetTransform, {static_cast<uint32_t>(slot)}, matrix, matrix ? 16 : 0);
  if (static_cast<uint32_t>(slot) >= kTransformSlotCount || !matrix)
    Violation(DeviceViolation::kConstantOutOfTable, "transform slot %u", static_cast<uint32_t>(slot));
}

void HeadlessGraphicsDevice::SetMaterial(const FixedMaterial& material) {
  // Four colours of four components followed by the power, 17 values in the order they are
  // recorded.
  float values[17];
  for (int i = 0; i < 4; ++i) {
    values[i] = material.diffuse[i];
    values[4 + i] = material.ambient[i];
    values[8 + i] = material.specular[i];
    values[12 + i] = material.emissive[i];
  }
  values[16] = material.power;
  RecordValues(DeviceOp::kSetMaterial, {}, values, 17);
}

// ---- Programs and constants ------------------------------------------------------

void HeadlessGraphicsDevice::SetConstantMode(ConstantMode mode) {
  Record(DeviceOp::kSetConstantMode, {static_cast<uint32_t>(mode)});
  if (mode != ConstantMode::k96 && mode != ConstantMode::k192) {
    Violation(DeviceViolation::kConstantOutOfTable, "constant mode %u", static_cast<uint32_t>(mode));
    return;
  }
  // The mode decides the lowest slot SetVertexConstants accepts; constants already stored are left
  // alone.
  constant_mode_ = mode;
}

void HeadlessGraphicsDevice::LoadVertexProgram(const ProgramDesc& program, uint32_t address) {
  Record(DeviceOp::kLoadVertexProgram,
         {program.id, program.instruction_count, program.requirement_word, address});
  // The address is tested before the subtraction, which would otherwise wrap for an address past
  // the end.
  if (program.id == 0 || program.instruction_count == 0 || address >= kVertexProgramMemory ||
      program.instruction_count > kVertexProgramMemory - address) {
    Violation(DeviceViolation::kProgramMemory, "program 0x%X of %u instructions at address %u", program.id,
              program.instruction_count, address);
    return;
  }
  // A program the new one overwrites starts before its end and reaches past
  // its address; none is longer than the longest ever loaded, so none starts
  // further back than that.
  const uint32_t end = address + program.instruction_count;
  // With a longest length of 10 and address 100 the search starts at 91: a program there covers 91
  // to 100 and overlaps, while one at 90 ends at 99.
  const uint32_t first = address >= longest_program_ ? address - longest_program_ + 1 : 0;
  // program_starts_ has one bit for each address where a program begins, so the search visits 64
  // addresses a step and stops just at those in use.
  for (uint32_t word = first / 64; word * 64 < end; ++word)
    for (uint64_t starts = program_starts_[word]; starts != 0; starts &= starts - 1) {
      const uint32_t a = word * 64 + static_cast<uint32_t>(__builtin_ctzll(starts));
      // A word also covers addresses outside the search range, and a program found inside it may
      // still end at or before the new one's start. Those are kept.
      if (a < first || a >= end || a + program_length_[a] <= address) continue;
      // An id of 0 means that no program starts here. If the overwritten program was selected, the
      // next draw sees the difference.
      program_memory_[a] = 0;
      program_length_[a] = 0;
      program_starts_[word] &= ~(uint64_t{1} << (a % 64));
    }
  program_memory_[address] = program.id;
  program_length_[address] = program.instruction_count;
  program_starts_[address / 64] |= uint64_t{1} << (address % 64);
  // This only grows, even when the longest program is overwritten. That can widen a later search
  // but cannot make it miss an overlap.
  longest_program_ = std::max(longest_program_, program.instruction_count);
}

void HeadlessGraphicsDevice::SelectVertexProgram(uint32_t address, const VertexLayout& layout) {
  const uint32_t id = address < kVertexProgramMemory ? program_memory_[address] : 0;
  Record(DeviceOp::kSelectVertexProgram, {address, id});
  // The old selection is dropped before anything is checked. After a failed call neither a program
  // nor a vertex format is set, so draws report that until a new selection succeeds.
  program_selected_ = false;
  vertex_format_ = 0;
  if (id == 0) {
    Violation(DeviceViolation::kProgramMemory, "no program starts at address %u", address);
    return;
  }
  for (uint32_t i = 0; i < kVertexInputRegisters; ++i)
    if (!AttributeOk(layout.attributes[i])) {
      Violation(DeviceViolation::kConstantOutOfTable, "input register %u: stream %u, %u components", i,
                layout.attributes[i].stream, layout.attributes[i].count);
      return;
    }
  program_selected_ = true;
  // Address and id are both remembered, so that CheckDraw can tell when another program has since
  // been loaded over this one.
  selected_address_ = address;
  selected_program_ = id;
}

void HeadlessGraphicsDevice::SelectFixedFunction(uint32_t vertex_format) {
  Record(DeviceOp::kSelectFixedFunction, {vertex_format});
  program_selected_ = false;
  // A format of 0 counts as no selection when a draw is checked.
  vertex_format_ = vertex_format;
}

void HeadlessGraphicsDevice::SetVertexConstants(uint32_t load_slot, const float* values, uint32_t count) {
  // An oversized count is recorded without its values, since copying them could read far past the
  // caller's array.
  RecordValues(DeviceOp::kSetVertexConstants, {load_slot, count}, values,
               values && count <= kVertexConstantSlots ? size_t{count} * 4 : 0);
  // In the 96-constant mode the slots below the register bias are out of bounds; the other mode
  // starts at 0.
  const uint32_t first = constant_mode_ == ConstantMode::k96 ? kVertexConstantRegisterBias : 0;
  // `load_slot` is known to be inside the table before it is subtracted, so the difference cannot
  // wrap.
  if (!values || load_slot < first || load_slot >= kVertexConstantSlots ||
      count > kVertexConstantSlots - load_slot) {
    Violation(DeviceViolation::kConstantOutOfTable, "vertex constants %u..%u in the %u-constant mode",
              load_slot, load_slot + count, constant_mode_ == ConstantMode::k96 ? 96u : 192u);
    return;
  }
  if (count == 1) {
    // Most uploads are one register: a copy of known size, made inline.
    std::memcpy(vertex_constants_[load_slot], values, 4 * sizeof(float));
  } else {
    std::memcpy(vertex_constants_[load_slot], values, size_t{count} * 4 * sizeof(float));
  }
}

const float* HeadlessGraphicsDevice::VertexConstant(uint32_t load_slot) const {
  // Points into the table itself, so a later upload to the slot shows through the pointer.
  return load_slot < kVertexConstantSlots ? vertex_constants_[load_slot] : nullptr;
}

void HeadlessGraphicsDevice::SetPixelShader(const PixelDefinition* definition) {
  Record(DeviceOp::kSetPixelShader, {definition ? definition->program_id : 0u});
  // The definition is copied and need not outlive the call. Null removes the shader, and the flag
  // below tells that state from a shader with default contents.
  pixel_shader_ = definition ? *definition : PixelDefinition{};
  has_pixel_shader_ = definition != nullptr;
}

void HeadlessGraphicsDevice::SetPixelConstant(uint32_t reg, const float value[4]) {
  RecordValues(DeviceOp::kSetPixelConstant, {reg}, value, value ? 4 : 0);
  if (reg >= kPixelConstantRegisters || !value) {
    Violation(DeviceViolation::kConstantOutOfTable, "pixel constant c%u", reg);
    return;
  }
  for (int i = 0; i < 4; ++i) {
    // Written as a negated test so that NaN, which fails every comparison, is caught too.
    if (!(value[i] >= 0.0f && value[i] <= 1.0f)) {
      Violation(DeviceViolation::kPixelConstantRange, "pixel constant c%u component %d is %g", reg, i,
                static_cast<double>(value[i]));
      // One violation a call is enough, even when several components are out of range.
      break;
    }
  }
  // The value stored is always within 0 to 1: 1.5 becomes 1 and NaN becomes 0. The call record
  // keeps the numbers as they were passed.
  for (int i = 0; i < 4; ++i)
    pixel_constants_[reg][i] = std::isnan(value[i]) ? 0.0f : std::clamp(value[i], 0.0f, 1.0f);
}

const float* HeadlessGraphicsDevice::PixelConstant(uint32_t reg) const {
  return reg < kPixelConstantRegisters ? pixel_constants_[reg] : nullptr;
}

void HeadlessGraphicsDevice::SetVertexData4f(uint32_t reg, float x, float y, float z, float w) {
  const float values[4] = {x, y, z, w};
  // The values are recorded but not stored, so this has no effect on later draws.
  RecordValues(DeviceOp::kSetVertexData4f, {reg}, values, 4);
  if (reg >= kVertexInputRegisters) Violation(DeviceViolation::kConstantOutOfTable, "input register %u", reg);
}

uint32_t HeadlessGraphicsDevice::ProgramAt(uint32_t address) const {
  // Gives the id at the address where a program starts; an address in the middle of one reads 0.
  return address < kVertexProgramMemory ? program_memory_[address] : 0;
}

// ---- Geometry and draws -------------------------------------------------------

void HeadlessGraphicsDevice::SetStreamSource(uint32_t stream, ResourceHandle buffer, uint32_t offset,
                                             uint32_t stride) {
  Record(DeviceOp::kSetStreamSource, {stream, buffer.id, offset, stride});
  if (stream >= kVertexStreams) {
    Violation(DeviceViolation::kConstantOutOfTable, "stream %u", stream);
    return;
  }
  if (buffer && !Find(buffer, Kind::kBuffer, "SetStreamSource")) return;
  // Offset and stride are taken unchecked and come into play at the draw, when the number of
  // vertices is worked out.
  streams_[stream] = {buffer, offset, stride};
}

// Counts the whole vertices a stream can supply: 100 bytes with offset 4 and stride 32 give 96 /
// 32 = 3. A dead buffer, a zero stride or an offset past the end gives 0. `stream` must be a valid
// index.
uint32_t HeadlessGraphicsDevice::StreamVertexCount(uint32_t stream) {
  const Stream& s = streams_[stream];
  Resource* r = Find(s.buffer, Kind::kBuffer, "draw stream");
  // The offset test keeps the subtraction below from wrapping.
  if (!r || s.stride == 0 || s.offset > r->bytes) return 0;
  return static_cast<uint32_t>(std::min<size_t>((r->bytes - s.offset) / s.stride, 0xFFFFFFFFu));
}

bool HeadlessGraphicsDevice::CheckDraw(Primitive type, uint32_t count, const char* what) {
  // Faults are collected and do not stop the check, so one draw can report several. The draw
  // methods go on to their own range checks whatever the result.
  bool ok = true;
  if (!WholePrimitives(type, count)) {
    Violation(DeviceViolation::kPrimitiveCount, "%s: %u vertices for primitive type %u", what, count,
              static_cast<uint32_t>(type));
    ok = false;
  }
  if (program_selected_) {
    // Loading over a selected program clears or replaces its id, which shows here as a mismatch.
    if (program_memory_[selected_address_] != selected_program_) {
      Violation(DeviceViolation::kProgramMemory, "%s: the program selected at address %u was replaced", what,
                selected_address_);
      ok = false;
    }
  } else if (vertex_format_ == 0) {
    Violation(DeviceViolation::kNoProgram, "%s: neither a vertex program nor a vertex format", what);
    ok = false;
  }
  for (uint32_t stage = 0; stage < kTextureStages; ++stage) {
    // An empty stage is allowed.
    if (!textures_[stage]) continue;
    Resource* r = Find(textures_[stage], Kind::kTexture, what);
    if (!r) {
      ok = false;
      continue;
    }
    if (held_locks_ == 0) continue;  // no level of any texture is locked
    for (const auto& [key, lock] : r->locks)
      if (lock.count > 0) {
        Violation(DeviceViolation::kDrawFromLocked, "%s: texture #%u on stage %u is locked", what,
                  textures_[stage].id, stage);
        ok = false;
        // One locked level is enough to report the texture for this stage.
        break;
      }
  }
  if (palette_ && !Find(palette_, Kind::kPalette, what)) ok = false;
  if (colour_target_ && !Find(colour_target_, Kind::kTexture, what)) ok = false;
  return ok;
}

void HeadlessGraphicsDevice::DrawVertices(Primitive type, uint32_t start, uint32_t count) {
  Record(DeviceOp::kDrawVertices, {static_cast<uint32_t>(type), start, count});
  CheckDraw(type, count, "DrawVertices");
  // Stream 0 is required; the others are checked only when bound.
  if (!streams_[0].buffer) {
    Violation(DeviceViolation::kNoStream, "DrawVertices: no stream 0");
    return;
  }
  for (uint32_t s = 0; s < kVertexStreams; ++s) {
    if (!streams_[s].buffer) continue;
    const uint32_t available = StreamVertexCount(s);
    // Added in 64 bits, because a start near the 32-bit limit would wrap to a small number and
    // pass.
    if (uint64_t{start} + count > available) {
      Violation(DeviceViolation::kDrawOutOfRange, "DrawVertices: vertices %u..%u beyond the %u of stream %u",
                start, start + count, available, s);
      return;
    }
  }
}

void HeadlessGraphicsDevice::DrawIndexedVertices(Primitive type, uint32_t count, const uint16_t* indices) {
  Record(DeviceOp::kDrawIndexedVertices, {static_cast<uint32_t>(type), count});
  CheckDraw(type, count, "DrawIndexedVertices");
  if (!streams_[0].buffer) {
    Violation(DeviceViolation::kNoStream, "DrawIndexedVertices: no stream 0");
    return;
  }
  if (!indices) {
    Violation(DeviceViolation::kIndexOutOfRange, "DrawIndexedVertices: %u indices without index data", count);
    return;
  }
  // An index applies to every bound stream, so the one with the fewest vertices sets the limit.
  uint32_t available = 0xFFFFFFFFu;
  for (uint32_t s = 0; s < kVertexStreams; ++s)
    if (streams_[s].buffer) available = std::min(available, StreamVertexCount(s));
  // The largest index first, in a loop the compiler vectorises; only a draw
  // that has an index out of range is walked again to name the first one.
  if (count == 0 || LargestIndex(indices, count) < available) return;
  // Reports the first bad index and stops, so a broken draw gives one such violation and not one
  // for each index.
  for (uint32_t i = 0; i < count; ++i)
    if (indices[i] >= available) {
      Violation(DeviceViolation::kIndexOutOfRange, "DrawIndexedVertices: index %u is %u, of %u vertices", i,
                indices[i], available);
      return;
    }
}

void HeadlessGraphicsDevice::DrawVerticesUp(Primitive type, uint32_t count, const void* vertices,
                                            uint32_t stride) {
  Record(DeviceOp::kDrawVerticesUp, {static_cast<uint32_t>(type), count, stride});
  CheckDraw(type, count, "DrawVerticesUp");
  // The vertices come straight from the caller, so no stream is needed and there is no buffer size
  // to check the count against.
  if (!vertices || stride == 0)
    Violation(DeviceViolation::kDrawOutOfRange, "DrawVerticesUp: %u vertices without vertex data", count);
}

// ---- Visibility tests ----------------------------------------------------------

void HeadlessGraphicsDevice::BeginVisibilityTest() {
  Record(DeviceOp::kBeginVisibilityTest, {});
  // A second begin is reported and the test simply stays open; one end then closes it.
  if (test_open_) Violation(DeviceViolation::kVisibilityPairing, "a test begun while another is open");
  test_open_ = true;
}

void HeadlessGraphicsDevice::EndVisibilityTest(uint32_t index) {
  Record(DeviceOp::kEndVisibilityTest, {index});
  if (!test_open_) Violation(DeviceViolation::kVisibilityPairing, "test %u ended without a begin", index);
  test_open_ = false;
  // Creates the entry if needed and keeps a result that was scripted for this index beforehand.
  tests_[index].ended = true;
}

// Sets what a test will report and how often it first answers that it isn't ready: with 2 polls,
// two queries return false and the third gives the pixels. It does not mark the test as ended, so
// EndVisibilityTest is still required.
void HeadlessGraphicsDevice::ScriptVisibilityResult(uint32_t index, uint32_t pixels, uint32_t polls) {
  VisibilityTest& test = tests_[index];
  test.scripted = true;
  test.pixels = pixels;
  test.polls = polls;
}

bool HeadlessGraphicsDevice::GetVisibilityTestResult(uint32_t index, uint32_t* pixels) {
  const auto it = tests_.find(index);
  // The answer for tests that were not scripted.
  uint32_t result = visible_pixels_;
  if (it == tests_.end() || !it->second.ended) {
    // A test that never ended would never report: it reads as visible.
    Violation(DeviceViolation::kVisibilityNeverEnded, "result of test %u, which never ended", index);
    Record(DeviceOp::kGetVisibilityTestResult, {index, 1, result});
    if (pixels) *pixels = result;
    return true;
  }
  VisibilityTest& test = it->second;
  if (test.scripted && test.polls > 0) {
    --test.polls;
    // While not ready, `pixels` is left untouched and the record shows 0 for the ready flag.
    Record(DeviceOp::kGetVisibilityTestResult, {index, 0, 0});
    return false;
  }
  if (test.scripted) result = test.pixels;
  // A result can be fetched once: asking again without another end is reported as a test that
  // never ended. The scripted pixels are read first, because erasing the entry invalidates `test`.
  tests_.erase(it);
  Record(DeviceOp::kGetVisibilityTestResult, {index, 1, result});
  if (pixels) *pixels = result;
  return true;
}

// ---- Synchronisation ----------------------------------------------------------

void HeadlessGraphicsDevice::KickPushBuffer() { Record(DeviceOp::kKickPushBuffer, {}); }

uint32_t HeadlessGraphicsDevice::InsertFence() {
  // Raised before use, so each fence is one above the last.
  ++fence_;
  Record(DeviceOp::kInsertFence, {fence_});
  return fence_;
}

bool HeadlessGraphicsDevice::IsFencePending(uint32_t fence) {
  Record(DeviceOp::kIsFencePending, {fence});
  // No work is ever queued, so every fence counts as passed at once, and callers that poll do not
  // spin.
  return false;
}

void HeadlessGraphicsDevice::BlockOnFence(uint32_t fence) { Record(DeviceOp::kBlockOnFence, {fence}); }

void HeadlessGraphicsDevice::BlockUntilIdle() { Record(DeviceOp::kBlockUntilIdle, {}); }

void HeadlessGraphicsDevice::BlockUntilNotBusy(ResourceHandle resource) {
  Record(DeviceOp::kBlockUntilNotBusy, {resource.id});
  // Any kind of resource may be waited for, so only its being alive is checked.
  if (resource.id == 0 || resource.id > resources_.size() || !resources_[resource.id - 1].alive)
    Violation(DeviceViolation::kDeadResource, "BlockUntilNotBusy: handle #%u names no live resource",
              resource.id);
}

void HeadlessGraphicsDevice::FlushCpuWrites(const void*, size_t bytes) {
  // The address is ignored and the size held to 32 bits: 5 GiB is recorded as 0xFFFFFFFF and not
  // as a small wrapped number.
  Record(DeviceOp::kFlushCpuWrites, {static_cast<uint32_t>(std::min<size_t>(bytes, 0xFFFFFFFFu))});
}

}  // namespace platform
