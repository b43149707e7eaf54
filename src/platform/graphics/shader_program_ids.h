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

namespace shader_program {

// The sky's programs: the dome, the six scattering variants that the sky
// gives scenery materials (opaque then alpha, each for blend modes 0 or 1,
// 2 and 3), the planet, the flat cloud layer, the particle storm and the
// shell volumes.
inline constexpr uint32_t kSkyDomeVertexProgram = kOwnVertexBase + 0x40;
inline constexpr uint32_t kSkyScatterVertexProgramBase = kOwnVertexBase + 0x41;  // + 0..5
inline constexpr uint32_t kPlanetVertexProgram = kOwnVertexBase + 0x48;
inline constexpr uint32_t kPlanetPixelProgram = kOwnPixelBase + 0x48;
inline constexpr uint32_t kFlatLayerVertexProgram = kOwnVertexBase + 0x49;
inline constexpr uint32_t kFlatLayerPixelProgram = kOwnPixelBase + 0x49;
inline constexpr uint32_t kStormVertexProgram = kOwnVertexBase + 0x4A;
inline constexpr uint32_t kStormPixelProgram = kOwnPixelBase + 0x4A;
inline constexpr uint32_t kShellVolumeVertexProgram = kOwnVertexBase + 0x4B;
inline constexpr uint32_t kShellVolumePixelProgram = kOwnPixelBase + 0x4B;

// A scattering variant: blend mode 0 or 1 → 0, 2 → 1, 3 → 2; alpha variants
// follow the three opaque ones.
constexpr uint32_t SkyScatterVertexProgram(bool alpha, uint32_t blend_mode) {
  const uint32_t by_blend = blend_mode >= 3 ? 2u : (blend_mode == 2 ? 1u : 0u);
  return kSkyScatterVertexProgramBase + (alpha ? 3u : 0u) + by_blend;
}

// The screen effects' programs: the bloom's down-sample, blur and
// composite; the heat shimmer's pattern and screen passes; the depth fog;
// the occluder pass's depth-only program; the blob shadows.
inline constexpr uint32_t kBloomDownsamplePixelProgram = kOwnPixelBase + 0x50;
inline constexpr uint32_t kBloomBlurPixelProgram = kOwnPixelBase + 0x51;
inline constexpr uint32_t kBloomCompositePixelProgram = kOwnPixelBase + 0x52;
inline constexpr uint32_t kHeatShimmerVertexProgram = kOwnVertexBase + 0x53;
inline constexpr uint32_t kHeatPatternPixelProgram = kOwnPixelBase + 0x53;
inline constexpr uint32_t kHeatScreenPixelProgram = kOwnPixelBase + 0x54;
inline constexpr uint32_t kDepthFogPixelProgram = kOwnPixelBase + 0x55;
inline constexpr uint32_t kOccluderDepthVertexProgram = kOwnVertexBase + 0x56;
inline constexpr uint32_t kBlobShadowVertexProgram = kOwnVertexBase + 0x57;
// The bloom's vertex programs: the down-sample and composite quads, and the
// blur quad whose coordinate sets move by registers 0 to 3.
inline constexpr uint32_t kBloomVertexProgram = kOwnVertexBase + 0x50;
inline constexpr uint32_t kBloomBlurVertexProgram = kOwnVertexBase + 0x51;

}  // namespace shader_program
