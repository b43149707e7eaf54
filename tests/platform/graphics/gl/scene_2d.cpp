/*
 * Builds small test scenes from device calls: state setup, quads, textures and the captured frame.
 * State stays in the device between calls, so order matters: the base setup comes first, then
 * texturing or blending on top of it, then the draws. Quads go either through the fixed-function
 * pipeline, which is selected again at each draw, or through a vertex program that the caller has
 * selected beforehand.
 */
#include "scene_2d.h"

#include <cstring>

#include "platform/graphics/gl/gl_texture_memory.h"

namespace platform::scene {

// Touches only the states listed, so depth writes, colour writes and alpha test keep their earlier
// values. A scene that needs the depth test turns it on after this call.
void Prepare2D(IGraphicsDevice& d) {
  d.SetRenderState(rs::kZEnable, 0);
  d.SetRenderState(rs::kFog, 0);
  d.SetRenderState(rs::kCullMode, 0);
  d.SetRenderState(rs::kBlendEnable, 0);
  d.SetTextureStageState(0, ts::kColourOp, 2);    // select argument 1
  d.SetTextureStageState(0, ts::kColourArg1, 0);  // diffuse
  d.SetTextureStageState(0, ts::kAlphaOp, 2);
  d.SetTextureStageState(0, ts::kAlphaArg1, 0);
  d.SelectFixedFunction(kTlFormat);
}

// Call it after Prepare2D, which would set stage 0 back to plain diffuse.
void ModulateStage0(IGraphicsDevice& d, bool point) {
  d.SetTextureStageState(0, ts::kColourOp, 4);
  d.SetTextureStageState(0, ts::kColourArg1, 2);
  d.SetTextureStageState(0, ts::kColourArg2, 0);
  d.SetTextureStageState(0, ts::kAlphaOp, 4);
  d.SetTextureStageState(0, ts::kAlphaArg1, 2);
  d.SetTextureStageState(0, ts::kAlphaArg2, 0);
  const uint32_t filter = point ? 1 : 2;
  d.SetTextureStageState(0, ts::kMagFilter, filter);
  d.SetTextureStageState(0, ts::kMinFilter, filter);
  d.SetTextureStageState(0, ts::kMipFilter, 0);
  d.SetTextureStageState(0, ts::kAddressU, 3);
  d.SetTextureStageState(0, ts::kAddressV, 3);
}

// The factors are set even when blending is turned off.
void AlphaBlend(IGraphicsDevice& d, bool on) {
  d.SetRenderState(rs::kBlendEnable, on ? 1 : 0);
  d.SetRenderState(rs::kSrcBlend, 0x302);
  d.SetRenderState(rs::kDestBlend, 0x303);
}

std::vector<TlVertex> QuadVertices(float x, float y, float w, float h, uint32_t colour, float u0, float v0, float u1,
                                   float v1) {
  return {{x, y, 0, 1, colour, u0, v0},
          {x + w, y, 0, 1, colour, u1, v0},
          {x, y + h, 0, 1, colour, u0, v1},
          {x + w, y + h, 0, 1, colour, u1, v1}};
}

void Quad(IGraphicsDevice& d, float x, float y, float w, float h, uint32_t colour, float u0, float v0, float u1,
          float v1, float z) {
  std::vector<TlVertex> v = QuadVertices(x, y, w, h, colour, u0, v0, u1, v1);
  // QuadVertices leaves z at 0, so the depth is filled in here.
  for (TlVertex& p : v) p.z = z;
  d.SelectFixedFunction(kTlFormat);
  d.DrawVerticesUp(Primitive::kTriangleStrip, 4, v.data(), sizeof(TlVertex));
}

ResourceHandle MakeTexture(IGraphicsDevice& d, uint32_t format, uint32_t width, uint32_t height,
                           const std::function<uint32_t(uint32_t, uint32_t)>& argb) {
  const ResourceHandle texture = d.CreateTexture({TextureKind::kFlat, width, height, 1, 1, format, 0}, nullptr, 0);
  const LockedBox box = d.LockTexture(texture, 0, 0, 0);
  // Without a lock there is nothing to write or unlock; the caller still gets the handle.
  if (box.bits == nullptr) return texture;
  const uint32_t bytes = FindFormatInfo(format)->bits / 8;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t texel = PackArgbTexel(format, argb(x, y));
      // Copies the low bytes of the packed texel on a little-endian machine, 2 of them for a
      // 16-bit format. Rows step by the lock's pitch, which can exceed width x bytes.
      std::memcpy(box.bits + size_t{y} * box.row_pitch + size_t{x} * bytes, &texel, bytes);
    }
  d.UnlockTexture(texture, 0, 0);
  return texture;
}

ResourceHandle MakeRawTexture(IGraphicsDevice& d, uint32_t format, uint32_t width, uint32_t height,
                              const std::vector<uint8_t>& bytes) {
  const ResourceHandle texture = d.CreateTexture({TextureKind::kFlat, width, height, 1, 1, format, 0}, nullptr, 0);
  uint8_t* memory = d.ResourceMemory(texture);
  const size_t size = d.ResourceBytes(texture);
  // Too few bytes leave the rest of the texture unwritten, and surplus bytes are dropped.
  if (memory != nullptr) std::memcpy(memory, bytes.data(), std::min(size, bytes.size()));
  d.FlushCpuWrites(memory, size);
  return texture;
}

// The last numbers are byte offsets into TlVertex: four floats fill 0 to 15, the colour 16 to 19,
// the coordinates 20 to 27. They must change together with that struct.
VertexLayout TlLayout() {
  VertexLayout layout;
  layout.attributes[0] = {0, AttributeType::kFloat, 4, 0};
  layout.attributes[2] = {0, AttributeType::kColour, 4, 16};
  layout.attributes[6] = {0, AttributeType::kFloat, 2, 20};
  return layout;
}

void UseVertexProgram(IGraphicsDevice& d, uint32_t program, uint32_t instructions) {
  d.LoadVertexProgram({program, instructions, 0}, 0);
  d.SelectVertexProgram(0, TlLayout());
}

// Selects nothing itself, so UseVertexProgram has to come first, and again after a Quad, which
// selects the fixed function.
void DrawProgramQuad(IGraphicsDevice& d, const std::vector<TlVertex>& quad) {
  d.DrawVerticesUp(Primitive::kTriangleStrip, static_cast<uint32_t>(quad.size()), quad.data(), sizeof(TlVertex));
}

// Presents before capturing, so each call also ends a frame.
std::vector<uint32_t> Frame(IGraphicsDevice& d) {
  d.Present();
  return d.CaptureFrame();
}

}  // namespace platform::scene
