#pragma once
// Small 2-D scenes drawn through the graphics device interface, for the
// OpenGL backend's golden images: pre-transformed vertices, textures written
// through locks, and the program pairs of the 2-D passes.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/graphics/graphics_device.h"

namespace platform::scene {

// A pre-transformed vertex: target pixels, depth, reciprocal w, diffuse
// (ARGB), one coordinate set. Vertex format code 0x144, 28 bytes.
struct TlVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
inline constexpr uint32_t kTlFormat = 0x004 | 0x040 | 0x100;
// Pre-transformed, diffuse only (the debug lines): code 0x044, 20 bytes.
struct TlColourVertex {
  float x, y, z, rhw;
  uint32_t colour;
};
inline constexpr uint32_t kTlColourFormat = 0x004 | 0x040;

// Device render-state and texture-stage-state numbers the scenes set.
namespace rs {
inline constexpr uint32_t kZFunc = 0x39, kAlphaFunc = 0x3A, kBlendEnable = 0x3B, kAlphaTest = 0x3C,
                          kAlphaRef = 0x3D, kSrcBlend = 0x3E, kDestBlend = 0x3F, kZWrite = 0x40,
                          kColourWrite = 0x43, kStencilZFail = 0x44, kStencilPass = 0x45, kStencilFunc = 0x46,
                          kStencilRef = 0x47, kBlendOp = 0x4A, kFog = 0x5C, kZEnable = 0x8F, kStencilEnable = 0x90,
                          kStencilFail = 0x91, kCullMode = 0x93;
}
namespace ts {
inline constexpr uint32_t kAddressU = 0x00, kAddressV = 0x01, kMagFilter = 0x03, kMinFilter = 0x04,
                          kMipFilter = 0x05, kAlphaKill = 0x0B, kColourOp = 0x0C, kColourArg1 = 0x0E,
                          kColourArg2 = 0x0F, kAlphaOp = 0x10, kAlphaArg1 = 0x12, kAlphaArg2 = 0x13;
}

// Depth test, fog and culling off, stage 0 passing the diffuse colour.
void Prepare2D(IGraphicsDevice& d);
// Stage 0: texture times diffuse, colour and alpha; point or linear filters.
void ModulateStage0(IGraphicsDevice& d, bool point = true);
void AlphaBlend(IGraphicsDevice& d, bool on);

// A quad from (x, y), w x h pixels, with texture coordinates (u0, v0) to
// (u1, v1), drawn as a 4-vertex strip with the fixed-function pipeline.
void Quad(IGraphicsDevice& d, float x, float y, float w, float h, uint32_t colour, float u0 = 0, float v0 = 0,
          float u1 = 1, float v1 = 1, float z = 0.0f);
// The same vertices, for drawing with a vertex program.
std::vector<TlVertex> QuadVertices(float x, float y, float w, float h, uint32_t colour, float u0 = 0,
                                   float v0 = 0, float u1 = 1, float v1 = 1);

// A flat texture whose level-0 texel (x, y) is `argb(x, y)` packed in the
// format (plain colour formats, written through a lock).
ResourceHandle MakeTexture(IGraphicsDevice& d, uint32_t format, uint32_t width, uint32_t height,
                           const std::function<uint32_t(uint32_t, uint32_t)>& argb);
// A flat texture filled with `bytes` as stored (block and palette formats,
// written through a lock).
ResourceHandle MakeRawTexture(IGraphicsDevice& d, uint32_t format, uint32_t width, uint32_t height,
                              const std::vector<uint8_t>& bytes);

// The vertex layout of TlVertex for vertex programs: position in register 0,
// diffuse in 2, coordinate set 0 in 6.
VertexLayout TlLayout();
// Loads `program` (`instructions` long) at address 0 and selects it with the
// TlVertex layout.
void UseVertexProgram(IGraphicsDevice& d, uint32_t program, uint32_t instructions = 16);
void DrawProgramQuad(IGraphicsDevice& d, const std::vector<TlVertex>& quad);

// The frame: presents and captures what is displayed.
std::vector<uint32_t> Frame(IGraphicsDevice& d);

}  // namespace platform::scene
