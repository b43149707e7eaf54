#pragma once
// One call made to the graphics device, as the headless device records it:
// the operation, the frame it fell in (the number of presents before it) and
// its arguments as 32-bit words (floats by their bits, handles by id).
// FormatDeviceCall writes it as one line of text: the operation's name, then
// "name=value" for each argument, then any further floats (matrices,
// constants) in order.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class DeviceOp : uint8_t {
  kCreate,
  kReset,
  kPresent,
  kGetFrameSurface,
  kSetGammaRamp,
  kLockFrameSurface,
  kUnlockFrameSurface,
  kSetRenderTarget,
  kSetViewport,
  kClear,
  kSetRenderState,
  kSetTextureStageState,
  kSetTexture,
  kSetPalette,
  kSetTransform,
  kSetMaterial,
  kSetConstantMode,
  kLoadVertexProgram,
  kSelectVertexProgram,
  kSelectFixedFunction,
  kSetVertexConstants,
  kSetPixelShader,
  kSetPixelConstant,
  kSetVertexData4f,
  kSetStreamSource,
  kDrawVertices,
  kDrawIndexedVertices,
  kDrawVerticesUp,
  kBeginVisibilityTest,
  kEndVisibilityTest,
  kGetVisibilityTestResult,
  kKickPushBuffer,
  kInsertFence,
  kIsFencePending,
  kBlockOnFence,
  kBlockUntilIdle,
  kBlockUntilNotBusy,
  kFlushCpuWrites,
  kCreateTexture,
  kCreateVertexBuffer,
  kCreatePalette,
  kAddRef,
  kRelease,
  kLockTexture,
  kUnlockTexture,
  kCount,
};

struct DeviceCall {
  DeviceOp op = DeviceOp::kCount;
  uint32_t frame = 0;
  std::vector<uint32_t> args;
  float Float(size_t i) const;
};

const char* DeviceOpName(DeviceOp op);
std::string FormatDeviceCall(const DeviceCall& call);

}  // namespace platform
