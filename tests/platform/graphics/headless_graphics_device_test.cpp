/*
 * Drives HeadlessGraphicsDevice through its public calls and checks two things: the bytes it
 * leaves in memory and the violations it records for wrong calls. CaptureFrame shows the front
 * buffer, so a test that clears presents before it captures, while ResourceMemory and the locks
 * read a buffer directly. Tests of correct use end by expecting no violation; the table of faults
 * expects one kind per case. Each test makes its own device, so no state passes between them, and
 * the test of the installed device puts the former one back.
 */
#include "platform/graphics/headless_graphics_device.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/swizzle.h"

namespace platform {
namespace {

namespace f = device_format;

TextureDesc Flat(uint32_t width, uint32_t height, uint32_t format, uint32_t levels = 1) {
  return {TextureKind::kFlat, width, height, 1, levels, format, 0};
}

// Reads one word of the depth buffer, with depth in the upper 24 bits and stencil in the low 8.
// The row step of 2560 is 640 pixels of 4 bytes, so (5, 5) lies at byte 12820. The reference that
// GetFrameSurface adds is dropped again, so calls leave the count as it was.
uint32_t DepthWordAt(HeadlessGraphicsDevice& device, uint32_t x, uint32_t y) {
  const ResourceHandle depth = device.GetFrameSurface(FrameBuffer::kDepth);
  const uint8_t* memory = device.ResourceMemory(depth);
  uint32_t word = 0;
  std::memcpy(&word, memory + size_t{y} * 2560 + size_t{x} * 4, 4);
  device.Release(depth);
  return word;
}

// A device with a vertex buffer of `vertices` 16-byte vertices on stream 0
// and a fixed-function vertex format selected.
struct DrawReady {
  HeadlessGraphicsDevice device;
  ResourceHandle buffer;
  // The default of 6 vertices makes 96 bytes, and the fault cases below count on it: index 6 is
  // the first out of range, and a draw of 3 from vertex 4 runs one past the end.
  explicit DrawReady(uint32_t vertices = 6) {
    buffer = device.CreateVertexBuffer(size_t{vertices} * 16, nullptr);
    device.SetStreamSource(0, buffer, 0, 16);
    // A vertex format of zero would leave nothing selected to draw with, which is how the
    // kNoProgram case is provoked.
    device.SelectFixedFunction(0x042);
  }
};

TEST(GraphicsDeviceSlotTest, AnInstalledDeviceStandsInForTheDefaultUntilItIsTakenOut) {
  HeadlessGraphicsDevice mine;
  // Setting a device returns the one installed before, or null while the default is in use. The
  // former one is kept so that the last line can restore it for the tests that follow in this
  // process.
  IGraphicsDevice* const before = SetGraphicsDevice(&mine);
  EXPECT_EQ(&GraphicsDevice(), &mine);
  EXPECT_EQ(SetGraphicsDevice(nullptr), &mine);
  EXPECT_NE(&GraphicsDevice(), &mine);
  EXPECT_EQ(&GraphicsDevice(), &GraphicsDevice()) << "one default, made once";
  // The default is "none installed": handing it back restores it.
  EXPECT_EQ(SetGraphicsDevice(&mine), nullptr);
  EXPECT_EQ(&GraphicsDevice(), &mine);
  SetGraphicsDevice(before);
}

TEST(HeadlessGraphicsDeviceTest, AFreshDeviceHasTheDisplayAndItsBuffers) {
  HeadlessGraphicsDevice device;
  EXPECT_STREQ(device.BackendName(), "headless");
  EXPECT_EQ(device.Width(), 640u);
  EXPECT_EQ(device.Height(), 480u);
  TextureDesc desc;
  const ResourceHandle back = device.GetFrameSurface(FrameBuffer::kBack);
  ASSERT_TRUE(device.GetTextureDesc(back, &desc));
  EXPECT_EQ(desc.format, f::kLinearA8R8G8B8);
  const ResourceHandle depth = device.GetFrameSurface(FrameBuffer::kDepth);
  ASSERT_TRUE(device.GetTextureDesc(depth, &desc));
  EXPECT_EQ(desc.format, f::kLinearD24S8);
  // These two getters add no reference: the releases below would otherwise leave more than the
  // device's own one.
  EXPECT_EQ(device.RenderTarget(), back);
  EXPECT_EQ(device.DepthSurface(), depth);
  EXPECT_EQ(device.Release(back), 1u);  // the device keeps its own reference
  EXPECT_EQ(device.Release(depth), 1u);
  EXPECT_EQ(device.GetGammaRamp(), GammaRamp::Identity());
  EXPECT_EQ(device.ViolationCount(), 0u);
  EXPECT_EQ(device.CaptureFrame().size(), 640u * 480u);
}

TEST(HeadlessGraphicsDeviceTest, ClearsFillColourDepthAndStencilOfTheViewport) {
  HeadlessGraphicsDevice device;
  device.Clear(kClearColour | kClearDepth | kClearStencil, 0xFF102030u, 0.5f, 7);
  device.Present();
  std::vector<uint32_t> frame = device.CaptureFrame();
  EXPECT_EQ(frame[0], 0xFF102030u);
  EXPECT_EQ(frame[640 * 480 - 1], 0xFF102030u);
  // Half of 0xFFFFFF is 8388607.5, which is cut down to 0x7FFFFF. With stencil 7 the whole word is
  // 0x7FFFFF07.
  EXPECT_EQ(DepthWordAt(device, 5, 5), (0x7FFFFFu << 8) | 7u);

  // Only the red channel, only inside the viewport; stencil only.
  device.Clear(kClearColour, 0xFF102030u, 1.0f, 0);
  // The viewport covers columns 10 to 13 and rows 20 to 21. The checks below take its first and
  // last pixel, then the nearest ones outside it, at row 22 and column 14.
  device.SetViewport(10, 20, 4, 2, 0.0f, 1.0f);
  device.Clear(kClearRed | kClearStencil, 0x00AB0000u, 1.0f, 3);
  device.Present();
  frame = device.CaptureFrame();
  EXPECT_EQ(frame[20 * 640 + 10], 0xFFAB2030u);
  EXPECT_EQ(frame[21 * 640 + 13], 0xFFAB2030u);
  EXPECT_EQ(frame[22 * 640 + 10], 0xFF102030u);
  EXPECT_EQ(frame[20 * 640 + 14], 0xFF102030u);
  // The mask works out to 0x7FFFFF03: the stencil is now 3, and the depth from the first clear is
  // still there although this clear passed 1.0.
  EXPECT_EQ(DepthWordAt(device, 10, 20), 0xFFFFFF03u & ((0x7FFFFFu << 8) | 0xFFu));
  // Outside the viewport the stencil stays 7. The first clear's depth word is still in place after
  // a Present, since only the colour buffers change places.
  EXPECT_EQ(DepthWordAt(device, 0, 0), (0x7FFFFFu << 8) | 7u);

  // The old whole-frame clear keeps its meaning.
  device.SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
  device.ClearColor(0xFF00FF00u);
  device.ClearDepthStencil();
  device.Present();
  EXPECT_EQ(device.CaptureFrame()[12345], 0xFF00FF00u);
  // Depth 1.0 fills all 24 bits and the stencil is 0.
  EXPECT_EQ(DepthWordAt(device, 639, 479), 0xFFFFFF00u);
  EXPECT_EQ(device.ViolationCount(), 0u);
}

// Whole-buffer clears of the frame buffers are written when the memory is
// next used; every way of reading a buffer must see them in order.
TEST(HeadlessGraphicsDeviceTest, AWholeFrameClearIsSeenByEveryReaderInOrder) {
  HeadlessGraphicsDevice device;
  const ResourceHandle back = device.GetFrameSurface(FrameBuffer::kBack);
  device.Clear(kClearColour, 0xFF000011u, 1.0f, 0);
  device.Clear(kClearColour, 0xFF000022u, 1.0f, 0);  // the later whole clear wins
  // Read with no Present in between: asking for the memory is enough to have the waiting clear
  // written.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(device.ResourceMemory(back))[777], 0xFF000022u);

  // A partial clear lands on top of a waiting whole one.
  device.Clear(kClearColour, 0xFF000033u, 1.0f, 0);
  // One row of 16 pixels, so pixel 15 is the last in the partial clear and pixel 16 still shows
  // the whole one.
  device.SetViewport(0, 0, 16, 1, 0.0f, 1.0f);
  device.Clear(kClearColour, 0xFF000044u, 1.0f, 0);
  // Clears keep to the viewport, so it has to span the frame again for the later ones to be
  // whole-buffer clears.
  device.SetViewport(0, 0, 640, 480, 0.0f, 1.0f);
  device.Present();
  std::vector<uint32_t> frame = device.CaptureFrame();
  EXPECT_EQ(frame[0], 0xFF000044u);
  EXPECT_EQ(frame[16], 0xFF000033u);
  EXPECT_EQ(frame[640 * 480 - 1], 0xFF000033u);

  // The waiting clear follows its buffer through presentation: the new back
  // buffer is cleared, presented, and the old frame comes back as the back.
  device.Clear(kClearColour, 0xFF000055u, 1.0f, 0);
  EXPECT_EQ(device.CaptureFrame()[100], 0xFF000033u) << "the front buffer is untouched until presented";
  device.Present();
  EXPECT_EQ(device.CaptureFrame()[100], 0xFF000055u);
  // Adds a second reference to a back buffer, so both back and back_now are released at the end.
  const ResourceHandle back_now = device.GetFrameSurface(FrameBuffer::kBack);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(device.ResourceMemory(back_now))[100], 0xFF000033u);

  // Locks see it too: the frame surface and a texture lock of a frame buffer.
  device.Clear(kClearColour, 0xFF000066u, 1.0f, 0);
  const LockedBox box = device.LockTexture(back_now, 0, 0, 0);
  ASSERT_NE(box.bits, nullptr);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(box.bits)[5], 0xFF000066u);
  device.UnlockTexture(back_now, 0, 0);
  device.Clear(kClearColour, 0xFF000077u, 1.0f, 0);
  device.Present();
  // This lock hands out the front buffer, which is why the clear is presented first.
  const LockedSurface surface = device.LockFrameSurface(0);
  ASSERT_NE(surface.pixels, nullptr);
  EXPECT_EQ(surface.pixels[640 * 479 + 639], 0xFF000077u);
  device.UnlockFrameSurface();

  // Depth waits the same way and a masked clear (stencil only) keeps it.
  device.Clear(kClearDepth | kClearStencil, 0, 0.0f, 9);
  device.Clear(kClearStencil, 0, 1.0f, 4);
  // The first clear left depth 0 and stencil 9. The second changes only the stencil, and its depth
  // argument of 1.0 is ignored, so the word is 4 and not 0xFFFFFF04.
  EXPECT_EQ(DepthWordAt(device, 3, 3), 4u);
  device.Release(back);
  device.Release(back_now);
  EXPECT_EQ(device.ViolationCount(), 0u);
}

TEST(HeadlessGraphicsDeviceTest, ClearsReachOtherTargetsEvenSwizzledOnes) {
  HeadlessGraphicsDevice device;
  const ResourceHandle target = device.CreateTexture(Flat(8, 8, f::kA8R8G8B8), nullptr, 0);
  device.SetRenderTarget(target, ResourceHandle{});
  // Covers x 2 to 4 and y 1 to 2. Texel (4, 2) is the last inside, while (5, 2) and (2, 3) are
  // just outside and keep the zero they were made with.
  device.SetViewport(2, 1, 3, 2, 0.0f, 1.0f);
  device.Clear(kClearColour | kClearDepth, 0x11223344u, 1.0f, 0);  // no depth surface: nothing to clear
  const uint32_t* texels = reinterpret_cast<const uint32_t*>(device.ResourceMemory(target));
  // The target is stored swizzled, so a texel is found through the masks. Indexing by y * 8 + x
  // would look at other texels.
  const SwizzleMasks masks = MakeSwizzleMasks(8, 8, 1);
  EXPECT_EQ(texels[SwizzledIndex(masks, 2, 1, 0)], 0x11223344u);
  EXPECT_EQ(texels[SwizzledIndex(masks, 4, 2, 0)], 0x11223344u);
  EXPECT_EQ(texels[SwizzledIndex(masks, 5, 2, 0)], 0u);
  EXPECT_EQ(texels[SwizzledIndex(masks, 2, 3, 0)], 0u);
  EXPECT_EQ(device.ViolationCount(), 0u);
}

TEST(HeadlessGraphicsDeviceTest, PresentExchangesTheMemoryOfBackAndFrontBuffers) {
  HeadlessGraphicsDevice device;
  const ResourceHandle back = device.GetFrameSurface(FrameBuffer::kBack);
  const ResourceHandle front = device.GetFrameSurface(FrameBuffer::kFront);
  // Both addresses are taken before Present, since afterwards the same handles lead to the other
  // buffer's memory. A handle keeps its role, back or front, and a pointer taken from it does not.
  uint8_t* back_memory = device.ResourceMemory(back);
  uint8_t* front_memory = device.ResourceMemory(front);
  device.ClearColor(0xFF0000FFu);
  device.Present();
  EXPECT_EQ(device.ResourceMemory(back), front_memory);
  EXPECT_EQ(device.ResourceMemory(front), back_memory);
  EXPECT_EQ(device.CaptureFrame()[0], 0xFF0000FFu);
  EXPECT_EQ(device.PresentCount(), 1u);
  // The frame surface lock hands out the front buffer once.
  const LockedSurface surface = device.LockFrameSurface(0x80000040u);
  ASSERT_NE(surface.pixels, nullptr);
  // The pitch counts pixels, not bytes: 640 here stands for rows of 2560 bytes.
  EXPECT_EQ(surface.pitch, 640u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(surface.pixels), device.ResourceMemory(front));
  // While the frame surface is locked a second lock gets null pixels. It is not a fault, as the
  // violation count at the end is still 0.
  EXPECT_EQ(device.LockFrameSurface(0).pixels, nullptr);
  surface.pixels[7] = 0xFFABCDEFu;
  device.UnlockFrameSurface();
  EXPECT_EQ(device.CaptureFrame()[7], 0xFFABCDEFu);  // shown without a present
  device.Release(back);
  device.Release(front);
  EXPECT_EQ(device.ViolationCount(), 0u);
}

// Pages of [memory, memory + bytes) resident now (whole pages inside the range).
size_t ResidentPages(const void* memory, size_t bytes) {
  // The start is rounded up and the end down, so a page only partly in the range is not counted.
  // With 4096-byte pages, 16384 bytes that begin 16 past a boundary hold three whole pages, not
  // four. The range must reach at least one page boundary at each end in order, or end would fall
  // below begin.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(page - 1);
  std::vector<unsigned char> in_core((end - begin) / page);
  // A failed query returns the largest size_t, which cannot be mistaken for the zero pages that
  // the tests look for.
  if (mincore(reinterpret_cast<void*>(begin), end - begin, in_core.data()) != 0) return ~size_t{0};
  size_t resident = 0;
  // The low bit of each byte that mincore writes tells whether the page is resident.
  for (unsigned char c : in_core) resident += c & 1u;
  return resident;
}

TEST(HeadlessGraphicsDeviceTest, AWholeClearGivesBackThePagesAFrameSurfaceLockWrote) {
  HeadlessGraphicsDevice device;
  const LockedSurface surface = device.LockFrameSurface(0);
  ASSERT_NE(surface.pixels, nullptr);
  // The pitch is in pixels, so it is multiplied by 4: 640 * 480 * 4 = 1228800 bytes.
  const size_t bytes = size_t{surface.pitch} * surface.height * 4;
  // Writing every pixel makes the host supply real pages, so that there is something for the clear
  // to give back.
  for (size_t i = 0; i < bytes / 4; ++i) surface.pixels[i] = 0xFF102030u;
  device.UnlockFrameSurface();
  EXPECT_EQ(device.CaptureFrame()[1234], 0xFF102030u);
  EXPECT_GT(ResidentPages(surface.pixels, bytes), 0u);

  // The locked buffer becomes the back buffer; a whole clear stands for its
  // pixels, and its pages go back to the host.
  device.Present();
  device.ClearColor(0xFF445566u);
  // Measured on the raw pointer kept from the lock. Asking the device for the memory would write
  // the clear out and bring the pages back.
  EXPECT_EQ(ResidentPages(surface.pixels, bytes), 0u);
  device.Present();
  EXPECT_EQ(device.CaptureFrame()[1234], 0xFF445566u);
  const LockedSurface again = device.LockFrameSurface(0);
  // Two presents have exchanged the buffers twice, so the front buffer is again the memory locked
  // at the start.
  ASSERT_EQ(again.pixels, surface.pixels);
  EXPECT_EQ(again.pixels[bytes / 4 - 1], 0xFF445566u);
  device.UnlockFrameSurface();
  EXPECT_EQ(device.ViolationCount(), 0u);
}

// Memory of whole pages from the host, released with the object.
struct HostPages {
  // bytes is declared before base because members are initialised in the order of declaration and
  // the mmap call for base uses bytes.
  size_t bytes;
  uint8_t* base;
  explicit HostPages(size_t pages)
      : bytes(pages * static_cast<size_t>(sysconf(_SC_PAGESIZE))),
        base(static_cast<uint8_t*>(
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
  ~HostPages() { munmap(base, bytes); }
};

// Compares whole 32-bit words and ignores up to three bytes left at the end. The words are copied
// out, so memory needs no alignment.
bool AllWords(const uint8_t* memory, size_t bytes, uint32_t value) {
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t word;
    std::memcpy(&word, memory + i, 4);
    if (word != value) return false;
  }
  return true;
}

// A render target over memory the device does not own (a pool's, a
// package's), placed off a page boundary as the pool places it, with the
// memory running on past the texture as a package texture's does.
TEST(HeadlessGraphicsDeviceTest, AWholeClearOfATargetOverLentMemoryGivesBackItsPagesAndReadsAsTheClear) {
  HeadlessGraphicsDevice device;
  HostPages host(8);
  const size_t extent = 64 * 64 * 4;  // 4 pages
  // The texture starts 16 bytes into the first page, so it shares its first and last page with
  // bytes that are not its own. Those two pages cannot simply be dropped.
  uint8_t* const memory = host.base + 16;
  // Touches all the pages, so that they are resident, and marks the bytes around the texture so
  // that a clear that strays outside it shows.
  std::memset(host.base, 0xEA, host.bytes);
  const ResourceHandle target =
      device.CreateTexture(Flat(64, 64, f::kLinearA8R8G8B8), memory, host.bytes - 16);
  device.SetRenderTarget(target, {});
  device.ClearColor(0xFF112233u);
  // Counted before the device is asked for the memory, since ResourceMemory writes the clear into
  // the pages. Only whole pages inside the texture are counted.
  EXPECT_EQ(ResidentPages(memory, extent), 0u) << "the clear stands for the texture's pages";
  EXPECT_TRUE(AllWords(memory + extent, host.bytes - 16 - extent, 0xEAEAEAEAu)) << "past the texture";
  EXPECT_TRUE(AllWords(host.base, 16, 0xEAEAEAEAu)) << "before the texture";
  // Read through the device, every texel holds the clear.
  ASSERT_EQ(device.ResourceMemory(target), memory);
  EXPECT_TRUE(AllWords(memory, extent, 0xFF112233u));
  // Written by a lock, then cleared again: the pages go back once more.
  const LockedBox box = device.LockTexture(target, 0, 0, 0);
  ASSERT_EQ(box.bits, memory);
  // One changed byte means the memory no longer matches the earlier clear, so the next clear has
  // real contents to replace.
  box.bits[5] = 0x77;
  device.UnlockTexture(target, 0, 0);
  device.ClearColor(0xFF445566u);
  EXPECT_EQ(ResidentPages(memory, extent), 0u);
  // The memory outlives the texture: a texture made over it later reads the
  // last clear.
  device.Release(target);
  // Reads the memory directly and not through the device, so the clear must have been written out
  // by the time Release returns.
  EXPECT_TRUE(AllWords(memory, extent, 0xFF445566u));
  EXPECT_TRUE(AllWords(memory + extent, host.bytes - 16 - extent, 0xEAEAEAEAu));
  EXPECT_EQ(device.ViolationCount(), 0u);
}

// Resources over the same memory read what a clear of either wrote, whichever
// was made first and whichever is read.
TEST(HeadlessGraphicsDeviceTest, AClearOfMemoryAnotherResourceSharesIsSeenThroughTheOther) {
  // The two flags give four cases: a texture or a buffer as the second resource, made before or
  // after the first clear.
  struct Case {
    const char* name;
    bool clear_before_second;  // the clear comes before the second resource is made
    bool second_is_buffer;
  };
  const Case cases[] = {{"texture made after the clear", true, false},
                        {"texture made before the clear", false, false},
                        {"buffer made after the clear", true, true},
                        {"buffer made before the clear", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessGraphicsDevice device;
    HostPages host(8);
    // The target is 4096 bytes, and the second resource begins at its middle, byte 2048. As a
    // buffer it spans the remaining 2048 bytes; as a 16 x 16 texture its texels take 1024 of them.
    const size_t extent = 32 * 32 * 4;
    const ResourceHandle target =
        device.CreateTexture(Flat(32, 32, f::kLinearA8R8G8B8), host.base, host.bytes);
    device.SetRenderTarget(target, {});
    // A lambda, so that the same resource can be made on either side of the first clear.
    auto make_second = [&] {
      return c.second_is_buffer
                 ? device.CreateVertexBuffer(extent / 2, host.base + extent / 2)
                 : device.CreateTexture(Flat(16, 16, f::kLinearA8R8G8B8), host.base + extent / 2, extent / 2);
    };
    ResourceHandle second;
    if (!c.clear_before_second) second = make_second();
    device.ClearColor(0xFF0A0B0Cu);
    if (c.clear_before_second) second = make_second();
    ASSERT_TRUE(second);
    // The first clear is read through the second resource, which was never itself the target.
    EXPECT_TRUE(AllWords(device.ResourceMemory(second), extent / 2, 0xFF0A0B0Cu));
    device.ClearColor(0xFF0D0E0Fu);
    // Read from the host memory with no device call after the clear, so with two resources over it
    // the clear must already be in the bytes. The next line reads the same clear through the
    // target.
    EXPECT_TRUE(AllWords(host.base + extent / 2, extent / 2, 0xFF0D0E0Fu));
    EXPECT_TRUE(AllWords(device.ResourceMemory(target), extent, 0xFF0D0E0Fu));
    EXPECT_EQ(device.ViolationCount(), 0u);
  }
}

TEST(HeadlessGraphicsDeviceTest, SwizzledLocksHandOutALinearCopyThatTheLastUnlockSwizzlesBack) {
  HeadlessGraphicsDevice device;
  const ResourceHandle texture = device.CreateTexture(Flat(8, 4, f::kA8R8G8B8, 2), nullptr, 0);
  const LockedBox box = device.LockTexture(texture, 0, 0, 0);
  ASSERT_NE(box.bits, nullptr);
  // The lock of a swizzled texture points to a separate linear copy, so writes through it do not
  // reach the texture until it is unlocked.
  EXPECT_NE(box.bits, device.ResourceMemory(texture));
  // The linear copy is packed: 8 texels of 4 bytes make a row of 32.
  EXPECT_EQ(box.row_pitch, 32u);
  EXPECT_EQ(box.width, 8u);
  reinterpret_cast<uint32_t*>(box.bits)[2 * 8 + 5] = 0xCAFEF00Du;  // texel (5, 2)
  // A second lock of the same level returns the same copy and adds to its lock count, so two
  // unlocks are needed before the texels are swizzled back.
  EXPECT_EQ(device.LockTexture(texture, 0, 0, 0).bits, box.bits);  // nested
  device.UnlockTexture(texture, 0, 0);
  const uint32_t* texels = reinterpret_cast<const uint32_t*>(device.ResourceMemory(texture));
  // The write went to linear index 2 * 8 + 5 = 21. In the texture itself the texel's place comes
  // from the masks for 8 x 4.
  const uint32_t index = SwizzledIndex(MakeSwizzleMasks(8, 4, 1), 5, 2, 0);
  EXPECT_EQ(texels[index], 0u);  // still locked once
  device.UnlockTexture(texture, 0, 0);
  EXPECT_EQ(texels[index], 0xCAFEF00Du);
  // Level 1 of the chain lies after level 0.
  const LockedBox level1 = device.LockTexture(texture, 1, 0, 0);
  // Each level halves the one before, so 8 x 4 becomes 4 x 2.
  EXPECT_EQ(level1.width, 4u);
  EXPECT_EQ(level1.height, 2u);
  device.UnlockTexture(texture, 1, 0);
  // Linear and block formats are handed out in place.
  const ResourceHandle linear = device.CreateTexture(Flat(20, 2, f::kLinearA8R8G8B8), nullptr, 0);
  const LockedBox in_place = device.LockTexture(linear, 0, 0, kLockNoWait);
  EXPECT_EQ(in_place.bits, device.ResourceMemory(linear));
  // 20 texels of 4 bytes are 80, yet the rows lie 128 bytes apart. Code that writes to a linear
  // texture must step by row_pitch and not by its width.
  EXPECT_EQ(in_place.row_pitch, 128u);
  device.UnlockTexture(linear, 0, 0);
  EXPECT_EQ(device.ViolationCount(), 0u);
}

TEST(HeadlessGraphicsDeviceTest, ResourcesDieWithTheirLastReferenceAndTheirHandlesStayDead) {
  HeadlessGraphicsDevice device;
  // A fresh device already owns resources such as its frame buffers, so the checks compare with
  // this count and not with zero.
  const uint32_t before = device.LiveResourceCount();
  std::vector<uint8_t> memory(64 * 64 * 4);
  const ResourceHandle texture =
      device.CreateTexture(Flat(64, 64, f::kA8R8G8B8), memory.data(), memory.size());
  // Memory passed in is used where it is, not copied, so it must outlive the texture.
  EXPECT_EQ(device.ResourceMemory(texture), memory.data());
  device.AddRef(texture);
  // AddRef made two references. The first release leaves one and the texture alive; the second
  // leaves none and removes it.
  EXPECT_EQ(device.Release(texture), 1u);
  EXPECT_EQ(device.LiveResourceCount(), before + 1);
  EXPECT_EQ(device.Release(texture), 0u);
  EXPECT_EQ(device.LiveResourceCount(), before);
  // Asking for the memory of a dead handle gives null and no violation, as the count at the end
  // shows.
  EXPECT_EQ(device.ResourceMemory(texture), nullptr);
  const ResourceHandle next = device.CreatePalette();
  // The new resource must not get the dead texture's handle, or an old copy of that handle would
  // silently name the palette.
  EXPECT_NE(next, texture);
  EXPECT_EQ(device.ResourceBytes(next), 1024u);
  EXPECT_EQ(device.ViolationCount(), 0u);
}

TEST(HeadlessGraphicsDeviceTest, ACleanFrameOfDrawsRecordsNoViolation) {
  // Eight vertices, because the indices below reach 7 and the last draw uses vertices 0 to 7.
  DrawReady ready(8);
  HeadlessGraphicsDevice& device = ready.device;
  const ResourceHandle texture = device.CreateTexture(Flat(4, 4, f::kP8), nullptr, 0);
  const ResourceHandle palette = device.CreatePalette();
  device.SetTexture(0, texture, 0);
  device.SetPalette(palette);
  device.SetRenderState(0x3B, 1);
  device.SetTextureStageState(3, 0x1D, 0x7F7F7F);
  // Starts at vertex 2 and takes 6, so it ends exactly at the eighth vertex. One more would be out
  // of range.
  device.DrawVertices(Primitive::kTriangleList, 2, 6);
  const uint16_t indices[] = {0, 1, 2, 7, 6, 5};
  device.DrawIndexedVertices(Primitive::kTriangleStrip, 6, indices);
  device.DrawIndexedVertices(Primitive::kQuadList, 4, indices);
  // Must come before the constants at slot 0: in the 96-constant mode a low slot is out of the
  // table, as a fault case below shows for slot 10.
  device.SetConstantMode(ConstantMode::k192);
  device.LoadVertexProgram({0x10005, 20, 0}, 0);
  device.SelectVertexProgram(0, VertexLayout{});
  const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  device.SetVertexConstants(0, constants, 2);
  // Slots 190 and 191 are the last two of the 192, so this write just fits. The last of the eight
  // floats becomes component 3 of constant 191.
  device.SetVertexConstants(190, constants, 2);
  // Components of a pixel constant have to lie between 0 and 1; both ends are used here and
  // accepted.
  const float colour[4] = {0.0f, 0.25f, 1.0f, 0.5f};
  device.SetPixelConstant(7, colour);
  device.DrawVertices(Primitive::kLineStrip, 0, 8);
  device.Present();
  // The first violation is read only when the check fails, since gtest does not evaluate the
  // streamed message otherwise. The empty list of a passing run is therefore not indexed.
  EXPECT_EQ(device.ViolationCount(), 0u) << device.Violations()[0].text;
  EXPECT_EQ(device.RenderState(0x3B), 1u);
  EXPECT_EQ(device.TextureStageState(3, 0x1D), 0x7F7F7Fu);
  EXPECT_EQ(device.VertexConstant(191)[3], 8.0f);
  EXPECT_EQ(device.PixelConstant(7)[1], 0.25f);
  EXPECT_EQ(device.ProgramAt(0), 0x10005u);
}

TEST(HeadlessGraphicsDeviceTest, ProgramsTakeSlotsOfProgramMemoryAndEvictWhatTheyOverlap) {
  HeadlessGraphicsDevice device;
  device.LoadVertexProgram({0x101, 10, 0}, 0);
  device.LoadVertexProgram({0x102, 10, 0}, 10);
  device.LoadVertexProgram({0x103, 8, 0}, 126);  // ends exactly at 136
  EXPECT_EQ(device.ProgramAt(0), 0x101u);
  // Takes slots 8 to 11, which cuts into the program in 0 to 9 and the one in 10 to 19. Both go as
  // a whole, even though most of their slots are not overwritten.
  device.LoadVertexProgram({0x104, 4, 0}, 8);  // overlaps both
  EXPECT_EQ(device.ProgramAt(0), 0u);
  EXPECT_EQ(device.ProgramAt(10), 0u);
  EXPECT_EQ(device.ProgramAt(8), 0x104u);
  // A program that the load does not touch stays.
  EXPECT_EQ(device.ProgramAt(126), 0x103u);
  EXPECT_EQ(device.ViolationCount(), 0u);
}

// Loads of every length at every address, against the plain rule: a load
// evicts each program that starts before its end and reaches past its start.
TEST(HeadlessGraphicsDeviceTest, ProgramMemoryEvictsExactlyTheOverlappedProgramsOverManyLoads) {
  HeadlessGraphicsDevice device;
  // The test's own model of program memory: id[a] is the program that starts at address a, or 0
  // for none, and length[a] is how many slots it takes.
  uint32_t id[kVertexProgramMemory] = {}, length[kVertexProgramMemory] = {};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    // A fixed seed and unsigned wrap-around give the same loads on every run, so a failure can be
    // repeated.
    seed = seed * 1664525u + 1013904223u;
    // The low 8 bits are dropped because they repeat after short periods in a generator of this
    // kind.
    return (seed >> 8) % range;
  };
  // The load number serves as the program's id, so it starts at 1: an id of 0 means that no
  // program starts there.
  for (uint32_t load = 1; load <= 3000; ++load) {
    // Mostly short programs, now and then one of up to the whole memory.
    const uint32_t count = 1 + (load % 17 == 0 ? next(kVertexProgramMemory) : next(12));
    // Keeps address + count within the memory, so no load is a fault. A program that fills the
    // memory leaves a range of 1, and so address 0.
    const uint32_t address = next(kVertexProgramMemory - count + 1);
    device.LoadVertexProgram({load, count, 0}, address);
    // Ranges are half open: a program of 10 slots at 0 ends at 10, and a load at 10 leaves it
    // alone because 0 + 10 > 10 is false.
    for (uint32_t a = 0; a < kVertexProgramMemory; ++a)
      if (id[a] != 0 && a < address + count && a + length[a] > address) id[a] = length[a] = 0;
    id[address] = load;
    length[address] = count;
    // Addresses inside a program are compared too, and must report 0: only the address where a
    // program starts names it.
    for (uint32_t a = 0; a < kVertexProgramMemory; ++a)
      ASSERT_EQ(device.ProgramAt(a), id[a]) << "address " << a << " after load " << load;
  }
  EXPECT_EQ(device.ViolationCount(), 0u);
}

// Long index lists: the draw names the first index out of range wherever it
// lies, and a list whose largest index is the last vertex is in range.
TEST(HeadlessGraphicsDeviceTest, AnIndexOutOfRangeIsNamedWhereverItLiesInALongList) {
  constexpr uint32_t kVertices = 300;
  for (const uint32_t count : {3u, 6u, 63u, 64u, 66u, 999u, 1002u}) {
    std::vector<uint16_t> indices(count);
    // The modulo keeps each index below 300. Short lists do not get near the end by themselves:
    // for a count of 3 they hold 0, 7 and 14.
    for (uint32_t i = 0; i < count; ++i) indices[i] = static_cast<uint16_t>((i * 7) % kVertices);
    // Puts the largest valid index, 299, into every list, so the check at the upper limit is tried
    // at each length.
    indices[count / 2] = kVertices - 1;
    {
      DrawReady ready(kVertices);
      ready.device.DrawIndexedVertices(Primitive::kPointList, count, indices.data());
      EXPECT_EQ(ready.device.ViolationCount(), 0u) << count;
    }
    // The bad index is tried at the front, a third of the way in and at the very end of the list.
    for (const uint32_t at : {0u, count / 3, count - 1}) {
      std::vector<uint16_t> bad = indices;
      // Values from 300 to 304, depending on the position: at 333 it is 300 + 3 = 303. The message
      // must therefore quote both the right position and the right value.
      bad[at] = static_cast<uint16_t>(kVertices + at % 5);
      if (at + 1 < count) bad[count - 1] = 0xFFFF;  // a later one is not named
      // A fresh device for each position, so that exactly one violation can be expected.
      DrawReady ready(kVertices);
      ready.device.DrawIndexedVertices(Primitive::kPointList, count, bad.data());
      // Stops the test here on a mismatch, because the next lines read the first violation.
      ASSERT_EQ(ready.device.ViolationCount(), 1u) << count << " " << at;
      EXPECT_EQ(ready.device.Violations()[0].kind, DeviceViolation::kIndexOutOfRange);
      EXPECT_EQ(ready.device.Violations()[0].text,
                "DrawIndexedVertices: index " + std::to_string(at) + " is " + std::to_string(bad[at]) + ", of " +
                    std::to_string(kVertices) + " vertices")
          << count << " " << at;
    }
  }
}

TEST(HeadlessGraphicsDeviceTest, VisibilityResultsFollowThePolicyAndNeverBlock) {
  HeadlessGraphicsDevice device;
  device.BeginVisibilityTest();
  device.EndVisibilityTest(70000);  // indices are 32-bit
  uint32_t pixels = 0;
  EXPECT_TRUE(device.GetVisibilityTestResult(70000, &pixels));
  // With nothing scripted, a test that has ended reports the whole display as visible.
  EXPECT_EQ(pixels, 640u * 480u);

  // Test 5 is to report 3 pixels after two polls that answer not ready. The two false results and
  // the true one below follow from this.
  device.ScriptVisibilityResult(5, 3, 2);
  device.BeginVisibilityTest();
  device.EndVisibilityTest(5);
  EXPECT_FALSE(device.GetVisibilityTestResult(5, &pixels));
  EXPECT_FALSE(device.GetVisibilityTestResult(5, &pixels));
  EXPECT_TRUE(device.GetVisibilityTestResult(5, &pixels));
  EXPECT_EQ(pixels, 3u);
  EXPECT_EQ(device.ViolationCount(), 0u);

  // Read once: asking again is asking for a test that never ended, which
  // answers visible at once.
  device.SetVisiblePixels(11);
  EXPECT_TRUE(device.GetVisibilityTestResult(5, &pixels));
  // The pixel count set just above is what an index with no finished test reports; the scripted 3
  // was used up by the first successful read.
  EXPECT_EQ(pixels, 11u);
  EXPECT_EQ(device.CountViolations(DeviceViolation::kVisibilityNeverEnded), 1u);
}

TEST(HeadlessGraphicsDeviceTest, FencesAreAlwaysPassed) {
  HeadlessGraphicsDevice device;
  // Fence numbers are consecutive, so the second is first + 1.
  const uint32_t first = device.InsertFence();
  EXPECT_EQ(device.InsertFence(), first + 1);
  // A fence has passed as soon as it is inserted, so the blocking calls below have nothing to wait
  // for.
  EXPECT_FALSE(device.IsFencePending(first + 1));
  device.BlockOnFence(first + 1);
  device.BlockUntilIdle();
  device.KickPushBuffer();
  EXPECT_EQ(device.ViolationCount(), 0u);
}

TEST(HeadlessGraphicsDeviceTest, PresentationParametersAreCheckedAndKept) {
  HeadlessGraphicsDevice device;
  PresentParams params;
  params.interval = kPresentIntervalImmediate;
  params.flags = kPresentFlagProgressive;
  EXPECT_TRUE(device.Create(params));
  EXPECT_EQ(device.Params().interval, kPresentIntervalImmediate);
  EXPECT_TRUE(device.Reset(params));
  // Each bad set starts again from the good one, so that only a single field is wrong at a time.
  PresentParams bad = params;
  bad.back_format = f::kDxt1;
  EXPECT_FALSE(device.Create(bad));
  bad = params;
  bad.width = 641;
  EXPECT_FALSE(device.Create(bad));
  bad = params;
  bad.width = 320;
  EXPECT_FALSE(device.Reset(bad));
  // A refused Reset leaves the display as it was.
  EXPECT_EQ(device.Width(), 640u);
  // The two refused Create calls and the refused Reset record one violation each.
  EXPECT_EQ(device.CountViolations(DeviceViolation::kBadResource), 3u);
  device.SetVideoMode({kVideoStandardPal, kVideoFlagWidescreen | kVideoFlagPal60});
  EXPECT_EQ(device.GetVideoMode().standard, kVideoStandardPal);
  GammaRamp ramp = GammaRamp::Identity();
  ramp.red[255] = 250;
  device.SetGammaRamp(ramp);
  EXPECT_EQ(device.GetGammaRamp().red[255], 250);
}

// Each kind of fault, provoked on a device that is otherwise ready to draw.
TEST(HeadlessGraphicsDeviceTest, EachKindOfFaultIsKeptAsItsViolation) {
  // One row pairs a violation kind with the smallest set of calls that provokes it. A kind may
  // have several rows, one for each way of reaching it.
  struct Case {
    DeviceViolation kind;
    std::function<void(DrawReady&)> provoke;
  };
  // These arrays are captured by reference in the table, and stay alive in this function for as
  // long as the cases run.
  const float in_range[4] = {0, 0, 0, 0};
  const float too_bright[4] = {0.5f, 1.5f, 0.0f, 1.0f};
  const uint16_t far_index[] = {0, 1, 6};
  const Case cases[] = {
      {DeviceViolation::kDeadResource,
       [](DrawReady& r) {
         // The texture's only reference goes before SetTexture, so the handle is already dead when
         // it is bound.
         const ResourceHandle t = r.device.CreateTexture(Flat(4, 4, f::kA8R8G8B8), nullptr, 0);
         r.device.Release(t);
         r.device.SetTexture(0, t, 0);
       }},
      {DeviceViolation::kDeadResource,
       [](DrawReady& r) {
         const ResourceHandle t = r.device.CreateTexture(Flat(4, 4, f::kA8R8G8B8), nullptr, 0);
         r.device.SetTexture(1, t, 0);
         r.device.Release(t);
         r.device.DrawVertices(Primitive::kTriangleList, 0, 3);  // draws with a texture released while bound
       }},
      {DeviceViolation::kWrongResourceKind,
       [](DrawReady& r) { r.device.SetStreamSource(1, r.device.CreatePalette(), 0, 16); }},
      {DeviceViolation::kBadResource,
       [](DrawReady& r) { r.device.CreateTexture(Flat(6, 4, f::kA8R8G8B8), nullptr, 0); }},
      {DeviceViolation::kBadResource,
       [](DrawReady& r) {
         // A 4 x 4 texture of 4-byte texels needs 64 bytes, so this memory is one byte short.
         uint8_t memory[63];
         r.device.CreateTexture(Flat(4, 4, f::kA8R8G8B8), memory, sizeof memory);
       }},
      {DeviceViolation::kReleaseUnderflow, [](DrawReady& r) { r.device.Release(r.device.RenderTarget()); }},
      {DeviceViolation::kLockOutOfRange,
       [](DrawReady& r) {
         // The texture has a single level, so level 1 does not exist. The lock returns null bits
         // as well as recording the fault.
         const ResourceHandle t = r.device.CreateTexture(Flat(4, 4, f::kA8R8G8B8), nullptr, 0);
         EXPECT_EQ(r.device.LockTexture(t, 1, 0, 0).bits, nullptr);
       }},
      {DeviceViolation::kUnlockWithoutLock,
       [](DrawReady& r) {
         const ResourceHandle t = r.device.CreateTexture(Flat(4, 4, f::kA8R8G8B8), nullptr, 0);
         r.device.UnlockTexture(t, 0, 0);
       }},
      {DeviceViolation::kUnlockWithoutLock, [](DrawReady& r) { r.device.UnlockFrameSurface(); }},
      {DeviceViolation::kLocksAtPresent,
       [](DrawReady& r) {
         const ResourceHandle t = r.device.CreateTexture(Flat(4, 4, f::kA8R8G8B8), nullptr, 0);
         r.device.LockTexture(t, 0, 0, 0);
         r.device.Present();
       }},
      {DeviceViolation::kLocksAtPresent,
       [](DrawReady& r) {
         r.device.LockFrameSurface(0);
         r.device.Present();
       }},
      {DeviceViolation::kDrawFromLocked,
       [](DrawReady& r) {
         // The texture is only bound and locked at first; the fault is the draw that comes before
         // its unlock.
         const ResourceHandle t = r.device.CreateTexture(Flat(4, 4, f::kA8R8G8B8), nullptr, 0);
         r.device.SetTexture(2, t, 0);
         r.device.LockTexture(t, 0, 0, 0);
         r.device.DrawVertices(Primitive::kTriangleList, 0, 3);
         r.device.UnlockTexture(t, 0, 0);
       }},
      {DeviceViolation::kDrawOutOfRange,
       [](DrawReady& r) { r.device.DrawVertices(Primitive::kTriangleList, 4, 3); }},
      {DeviceViolation::kDrawOutOfRange,
       [](DrawReady& r) {
         // 96 bytes less the offset of 40 leave 56, or three and a half strides of 16. The half
         // vertex does not count, so a draw of 4 is one too many.
         r.device.SetStreamSource(0, r.buffer, 40, 16);  // 3 whole vertices after the offset
         r.device.DrawVertices(Primitive::kPointList, 0, 4);
       }},
      {DeviceViolation::kDrawOutOfRange,
       [](DrawReady& r) { r.device.DrawVerticesUp(Primitive::kTriangleList, 3, nullptr, 16); }},
      {DeviceViolation::kIndexOutOfRange,
       [&far_index](DrawReady& r) { r.device.DrawIndexedVertices(Primitive::kTriangleList, 3, far_index); }},
      {DeviceViolation::kIndexOutOfRange,
       [](DrawReady& r) { r.device.DrawIndexedVertices(Primitive::kTriangleList, 3, nullptr); }},
      {DeviceViolation::kPrimitiveCount,
       [](DrawReady& r) { r.device.DrawVertices(Primitive::kTriangleList, 0, 4); }},
      {DeviceViolation::kPrimitiveCount,
       [](DrawReady& r) { r.device.DrawVertices(Primitive::kTriangleStrip, 0, 2); }},
      {DeviceViolation::kPrimitiveCount,
       [](DrawReady& r) { r.device.DrawVertices(static_cast<Primitive>(9), 0, 3); }},
      {DeviceViolation::kNoStream,
       [](DrawReady& r) {
         // An empty handle takes the buffer off the stream and leaves the draw with no vertices to
         // read.
         r.device.SetStreamSource(0, ResourceHandle{}, 0, 0);
         r.device.DrawVertices(Primitive::kTriangleList, 0, 3);
       }},
      {DeviceViolation::kNoProgram,
       [](DrawReady& r) {
         r.device.SelectFixedFunction(0);
         r.device.DrawVertices(Primitive::kTriangleList, 0, 3);
       }},
      {DeviceViolation::kStateOutOfTable, [](DrawReady& r) { r.device.SetRenderState(0xA6, 1); }},
      {DeviceViolation::kStateOutOfTable, [](DrawReady& r) { r.device.SetTextureStageState(4, 0, 1); }},
      {DeviceViolation::kStateOutOfTable, [](DrawReady& r) { r.device.SetTextureStageState(0, 0x20, 1); }},
      {DeviceViolation::kStateOutOfTable, [](DrawReady& r) { r.device.SetTexture(4, ResourceHandle{}, 0); }},
      {DeviceViolation::kConstantOutOfTable,
       [&in_range](DrawReady& r) {
         r.device.SetConstantMode(ConstantMode::k192);
         // Three constants from 190 would take slots 190 to 192, and the last slot in this mode is
         // 191.
         r.device.SetVertexConstants(190, in_range, 3);
       }},
      {DeviceViolation::kConstantOutOfTable,
       [&in_range](DrawReady& r) { r.device.SetVertexConstants(10, in_range, 1); }},  // 96-constant mode
      {DeviceViolation::kConstantOutOfTable,
       [&in_range](DrawReady& r) { r.device.SetPixelConstant(8, in_range); }},
      {DeviceViolation::kConstantOutOfTable, [](DrawReady& r) { r.device.SetVertexData4f(16, 0, 0, 0, 0); }},
      {DeviceViolation::kConstantOutOfTable,
       [](DrawReady& r) { r.device.SetStreamSource(2, r.buffer, 0, 16); }},
      {DeviceViolation::kConstantOutOfTable,
       [](DrawReady& r) {
         float m[16] = {};
         r.device.SetTransform(static_cast<TransformSlot>(7), m);
       }},
      {DeviceViolation::kPixelConstantRange,
       [&too_bright](DrawReady& r) { r.device.SetPixelConstant(1, too_bright); }},
      {DeviceViolation::kProgramMemory,
       [](DrawReady& r) {
         r.device.LoadVertexProgram({0x1, 10, 0}, 130);
       }},
      {DeviceViolation::kProgramMemory,
       [](DrawReady& r) { r.device.SelectVertexProgram(3, VertexLayout{}); }},
      {DeviceViolation::kProgramMemory,
       [](DrawReady& r) {
         r.device.LoadVertexProgram({0x1, 10, 0}, 0);
         r.device.SelectVertexProgram(0, VertexLayout{});
         // The selected program lies in slots 0 to 9 and this one takes 5 to 14, so the draw is
         // left with a selection that is no longer in memory.
         r.device.LoadVertexProgram({0x2, 10, 0}, 5);  // evicts the selected program
         r.device.DrawVertices(Primitive::kTriangleList, 0, 3);
       }},
      {DeviceViolation::kDepthTooSmall,
       [](DrawReady& r) {
         const ResourceHandle colour = r.device.CreateTexture(Flat(128, 128, f::kA8R8G8B8), nullptr, 0);
         // The depth surface is 64 x 64 under a 128 x 128 colour target, and must be at least as
         // large.
         const ResourceHandle depth = r.device.CreateTexture(Flat(64, 64, f::kLinearD24S8), nullptr, 0);
         r.device.SetRenderTarget(colour, depth);
       }},
      {DeviceViolation::kTargetFormat,
       [](DrawReady& r) {
         // A depth format offered as the colour target. The next case is the reverse, a colour
         // format offered as the depth surface.
         const ResourceHandle depth = r.device.CreateTexture(Flat(64, 64, f::kLinearD24S8), nullptr, 0);
         r.device.SetRenderTarget(depth, ResourceHandle{});
       }},
      {DeviceViolation::kTargetFormat,
       [](DrawReady& r) {
         const ResourceHandle colour = r.device.CreateTexture(Flat(64, 64, f::kLinearA8R8G8B8), nullptr, 0);
         r.device.SetRenderTarget(ResourceHandle{}, colour);
       }},
      {DeviceViolation::kVisibilityPairing,
       [](DrawReady& r) {
         r.device.BeginVisibilityTest();
         r.device.BeginVisibilityTest();
       }},
      {DeviceViolation::kVisibilityPairing, [](DrawReady& r) { r.device.EndVisibilityTest(3); }},
      {DeviceViolation::kVisibilityNeverEnded,
       [](DrawReady& r) {
         // The test is begun but never ended, so index 1 has no result. The read still answers at
         // once, and with a large pixel count, so a caller that polls does not hang.
         r.device.BeginVisibilityTest();
         uint32_t pixels = 0;
         EXPECT_TRUE(r.device.GetVisibilityTestResult(1, &pixels));
         EXPECT_GT(pixels, 10u);
       }},
  };
  int i = 0;
  for (const Case& c : cases) {
    // A new device for each case, so that neither violations nor state carry over from the one
    // before.
    DrawReady ready;
    c.provoke(ready);
    const auto& found = ready.device.Violations();
    // A case that records nothing ends the test here, before the loop below could pass over an
    // empty list.
    ASSERT_FALSE(found.empty()) << "case " << i << ": " << DeviceViolationName(c.kind);
    // A case may record more than one violation, but all of them must be of its kind. A new case
    // must therefore not cause other faults on the way.
    for (const DeviceViolationRecord& v : found)
      EXPECT_EQ(v.kind, c.kind) << "case " << i << ": " << DeviceViolationName(c.kind) << " got " << v.text;
    ++i;
  }
}

TEST(HeadlessGraphicsDeviceTest, CallsAreRecordedAndLoggedOneALineWithFrameBoundaries) {
  HeadlessGraphicsDevice device;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // The log and the recording are separate: the first writes text to the file, the second fills
  // the list that Calls returns. Both are on here and are checked in turn.
  device.SetCallLog(file);
  device.SetRecordCalls(true);
  device.Clear(kClearColour, 0xFF102030u, 1.0f, 0);
  device.SetRenderState(0x3B, 1);
  device.Present();
  const float constants[4] = {1.5f, 0, 0, 1};
  device.SetConstantMode(ConstantMode::k192);
  device.SetVertexConstants(178, constants, 1);
  // The state is out of the table, yet the call is still logged, with the line that begins with an
  // exclamation mark straight after it.
  device.SetRenderState(0xA6, 0);
  device.Present();
  // The log is taken off before the file is closed, since the device outlives the file.
  device.SetCallLog(nullptr);
  // Changing from writing to reading on one stream needs a reposition in between, and the text has
  // to be read from its start.
  std::rewind(file);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, file)) text += buffer;
  std::fclose(file);
  EXPECT_EQ(text,
            "frame 0\n"
            "Clear flags=0xF0 colour=0xFF102030 z=1 stencil=0\n"
            "SetRenderState state=0x3B value=0x1\n"
            "Present\n"
            "frame 1\n"
            "SetConstantMode mode=1\n"
            "SetVertexConstants slot=178 count=1 1.5 0 0 1\n"
            "SetRenderState state=0xA6 value=0x0\n"
            "! state out of table: render state 0xA6 (value 0x0)\n"
            "Present\n");
  const std::vector<DeviceCall>& calls = device.Calls();
  // Three calls in frame 0 and four in frame 1. The frame lines and the violation line are in the
  // text only and are not calls.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].op, DeviceOp::kClear);
  EXPECT_EQ(calls[0].args[1], 0xFF102030u);
  // Call 3 is the first after the Present that closed frame 0.
  EXPECT_EQ(calls[3].frame, 1u);
  // The slot and the count are arguments 0 and 1, so the float values start at argument 2.
  EXPECT_EQ(calls[4].Float(2), 1.5f);
  EXPECT_EQ(FormatDeviceCall(calls[2]), "Present");
}

}  // namespace
}  // namespace platform
