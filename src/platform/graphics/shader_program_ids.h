#pragma once
// Program ids: the numbers that name a vertex program or a pixel program to
// a graphics backend, which keeps the implementation of each. The shader
// tables' programs take their slot's number in their range; programs that
// other subsystems bring take ids in the ranges of their own.
#include <cstdint>

namespace shader_program {

// Vertex programs of the vertex-program table: base + vertex slot.
inline constexpr uint32_t kVertexTableBase = 0x00010000u;
// Pixel programs of the pixel-definition table: base + pixel slot.
inline constexpr uint32_t kPixelTableBase = 0x00020000u;
// Vertex programs of pre-created shaders whose vertex slot the table leaves
// empty: base + vertex slot.
inline constexpr uint32_t kVertexExtraBase = 0x00030000u;
// Programs that other subsystems bring (fonts, screen effects, sky, ...):
// each owner numbers its own from these bases.
inline constexpr uint32_t kOwnVertexBase = 0x00100000u;
inline constexpr uint32_t kOwnPixelBase = 0x00200000u;

constexpr uint32_t VertexTableProgram(uint32_t slot) { return kVertexTableBase + slot; }
constexpr uint32_t PixelTableProgram(uint32_t slot) { return kPixelTableBase + slot; }
constexpr uint32_t VertexExtraProgram(uint32_t slot) { return kVertexExtraBase + slot; }

}  // namespace shader_program

namespace shader_program {

// The renderer's own programs of its 2-D passes.
inline constexpr uint32_t kFontVertexProgram = kOwnVertexBase + 1;  // glyph quads through the staged matrix
inline constexpr uint32_t kFontPixelProgram = kOwnPixelBase + 1;    // text colour c5, coverage by channel mask
inline constexpr uint32_t kFadePixelProgram = kOwnPixelBase + 2;    // the fade colour over the screen copy
// The movie player's program: three planes (luma, red and blue difference)
// to colour with the weights of c1 to c7.
inline constexpr uint32_t kMovieYuvPixelProgram = kOwnPixelBase + 3;
// The level render's screen programs: the antialias filter, and the
// back-buffer copy that mixes the fog colour into the picture by what its
// alpha leaves (colour = alpha x picture + (1 - alpha) x fog colour) and
// clears the alpha.
inline constexpr uint32_t kFilterPixelProgram = kOwnPixelBase + 0x471;
inline constexpr uint32_t kBackBufferCopyPixelProgram = kOwnPixelBase + 0x472;

}  // namespace shader_program

namespace shader_program {

// The particles' programs: sprites and heat fans in world space through the
// staged matrix and the view-projection; the heat pass samples the screen
// copy at texel coordinates.
inline constexpr uint32_t kParticleVertexProgram = kOwnVertexBase + 0x20;
inline constexpr uint32_t kParticleHeatPixelProgram = kOwnPixelBase + 0x20;

}  // namespace shader_program

namespace shader_program {

// The decals' program: world positions through the staged matrix and the
// view-projection; coordinate set 0 holds raw 16-bit values of 2048 units a
// texture width, whose whole widths in u are the decal's fade level (15 new,
// -16 faded out), drawn as the vertex alpha.
inline constexpr uint32_t kDecalVertexProgram = kOwnVertexBase + 0x30;

}  // namespace shader_program
