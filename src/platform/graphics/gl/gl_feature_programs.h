#pragma once
// Programs of the material shaders, generated from their feature-flag words.
//
// The shader tables pair vertex and pixel slots whose numbering carries no
// meaning of its own; what a material shader draws is said by its 32-bit
// feature word (type nibble, lighting mode M, maps, tint, light count, ...).
// One generator turns a word into a vertex part and a fragment part; what
// each bit draws is written in feature_programs.md beside this file and
// pinned by the goldens of tests/platform/graphics/gl.
#include <cstdint>
#include <string>

#include "platform/graphics/gl/gl_shader_source.h"

namespace platform {

// The feature bits the generator draws or deliberately leaves without effect.
// A word with a bit outside them is drawn without that bit and named once.
uint32_t GlKnownFeatureBits(uint32_t word);
inline uint32_t GlUnknownFeatureBits(uint32_t word) { return word & ~GlKnownFeatureBits(word); }

// Whether the word is a material pass word (types 0 to 3), a shadow
// volume's (type 4), or one of the type-0 words of the projected glow (a
// vertex kind in bits 24-25) and the water (bit 26): drawn by a generated
// program.
bool GlGeneratesFeatureWord(uint32_t word);

// How the vertex inputs of a generated program are stored, taken from the
// attribute table of the draw.
enum GlFeatureInputs : uint8_t {
  kGlPackedPosition = 1,  // 16-bit positions scaled by 2^(s-5) (selector scale in c59.x)
  kGlByteNormal = 2,      // byte normals unpacked as n x c84.w + c84.x
  kGlSkinned = 4,         // blend weights in register 12, matrix numbers in register 13
  kGlHasNormal = 8,
  kGlSecondSet = 16,      // a second coordinate set (register 7) for light maps
  kGlPalette = 32,        // no blend data, several matrices staged: piece 0 to 31 in the diffuse alpha
};

std::string GlFeatureVertexSource(uint32_t word, uint8_t inputs);
std::string GlFeatureFragmentSource(uint32_t word, const GlSamplerKind samplers[4]);

}  // namespace platform
