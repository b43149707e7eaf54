#pragma once
// The HUD's textured quads in world space: an image (a texture) drawn as a
// quad in the transform the caller has set, standing in a plane of constant
// x or lying flat at a height, and the fading view wedge the GPS map draws.
// All share one four-vertex buffer, made at the HUD's start and released at
// its teardown; a draw without it does nothing.
#include <cstdint>

#include "core/math/math_types.h"

class CMaterial;
class CTexture;
struct TextureSet;

// One corner of a quad image: a point, its colour and its texture
// coordinates packed as 16-bit fixed point (2047 for 1.0).
struct QuadImageVertex {
  Vector3 point;
  uint32_t colour = 0;
  uint16_t s = 0, t = 0;
};

class CHUDQuadImage {
 public:
  CHUDQuadImage() = default;
  virtual ~CHUDQuadImage();
  CHUDQuadImage(const CHUDQuadImage&) = delete;
  CHUDQuadImage& operator=(const CHUDQuadImage&) = delete;

  // The quad (x, y1, z1) - (x, y2, z1) - (x, y2, z2) - (x, y1, z2) in the
  // colour with the whole texture; nothing without a texture or buffer.
  // True when drawn.
  virtual bool Draw(float x, float y1, float z1, float y2, float z2, uint32_t colour);
  // Lets the current texture go and takes the renderer's texture of that
  // name; a null or empty name keeps the texture. Makes the shared buffer
  // when there is none. True when the image has a texture.
  bool SetTexture(const char* name);
  // Lets the image's texture go (the shared buffer stays for the others).
  void Release();
  CTexture* Texture() const { return texture_; }

 private:
  CTexture* texture_ = nullptr;
};

// The shared four-vertex buffer: made when missing (false without a
// renderer), released (a second call does nothing), and whether it exists.
bool InitHUDQuadBuffer();
void ReleaseHUDQuadBuffer();
bool HUDQuadBufferReady();
// Quads drawn through the buffer since the program started (tests, logs).
uint32_t HUDQuadImageDraws();

// The corners of the three quad shapes, as they are drawn (a fan of four,
// or a triangle of three for the wedge).
void QuadImageUprightCorners(float x, float y1, float z1, float y2, float z2, float s1, float t1, float s2, float t2,
                             uint32_t colour, QuadImageVertex out[4]);
void QuadImageFlatCorners(float x1, float z1, float x2, float z2, float s1, float t1, float s2, float t2,
                          uint32_t colour, float y, QuadImageVertex out[4]);
// The wedge: the centre in the full colour, the two rim points at the
// radius either side of the angle (clockwise from -z) in the colour with
// alpha 0.
void QuadImageWedgeCorners(float radius, float angle, float spread, uint32_t colour, const Vector3& centre,
                           QuadImageVertex out[3]);

// Up to four corners (a fan) through the shared buffer with the material,
// its every stage bound to the texture set; nothing (false) without the
// buffer, a material or a texture set.
bool DrawHUDQuadCorners(CMaterial* material, const TextureSet* textures, const QuadImageVertex* corners,
                        uint32_t count);

// Draw the shapes with the image's texture; nothing (false) without a
// texture or the shared buffer.
bool DrawQuadImageFlat(const CHUDQuadImage& image, float x1, float z1, float x2, float z2, float s1, float t1,
                       float s2, float t2, uint32_t colour, float y);
bool DrawQuadImageUpright(const CHUDQuadImage& image, float y1, float z1, float y2, float z2, float s1, float t1,
                          float s2, float t2, uint32_t colour, float x);
bool DrawQuadImageWedge(const CHUDQuadImage& image, float radius, float angle, float spread, uint32_t colour,
                        const Vector3& centre);
