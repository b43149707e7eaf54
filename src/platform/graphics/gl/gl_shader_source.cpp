/*
 * Builds the GLSL text of the backend's shaders from a vertex key or a fragment key. A
 * fixed-function key has its main() written line by line from the vertex format or the texture
 * stage settings; another key names a program whose hand-written body is looked up by id in a
 * table. Either way the body follows a prelude that declares the inputs, uniforms and helper
 * functions, so vertex and fragment text meet through the same oD0, oD1, oT and oFog. An id that
 * is not in its table gives an empty string and, if asked for, a message. The tables are constant
 * and nothing is kept between calls; compiling is left to the caller.
 */
#include "platform/graphics/gl/gl_shader_source.h"

#include <cstdio>

#include "platform/graphics/gl/gl_effect_programs.h"
#include "platform/graphics/gl/gl_particle_programs.h"
#include "platform/graphics/gl/gl_sky_programs.h"
#include "platform/graphics/graphics_device.h"
#include "platform/graphics/shader_program_ids.h"

namespace platform {

namespace {

// ---- Preludes --------------------------------------------------------------

constexpr const char* kVertexPrelude = R"(#version 330 core
layout(std140) uniform VertexConstants { vec4 c[192]; };  // by load slot: register r is c[r + 96]
uniform vec4 uViewport;      // x, y, width, height of the viewport in target pixels
uniform vec2 uDepthRange;    // the viewport's depth range
uniform int uShortInputs;    // bit r: input register r holds raw 16-bit integers
layout(location = 0) in vec4 v0;
layout(location = 1) in vec4 v1;
layout(location = 2) in vec4 v2;
layout(location = 3) in vec4 v3;
layout(location = 4) in vec4 v4;
layout(location = 5) in vec4 v5;
layout(location = 6) in vec4 v6;
layout(location = 7) in vec4 v7;
layout(location = 8) in vec4 v8;
layout(location = 9) in vec4 v9;
layout(location = 10) in vec4 v10;
layout(location = 11) in vec4 v11;
layout(location = 12) in vec4 v12;
layout(location = 13) in vec4 v13;
layout(location = 14) in vec4 v14;
layout(location = 15) in vec4 v15;
out vec4 oD0;
out vec4 oD1;
out vec4 oT[4];
out float oFog;

// A position already in target pixels (x right, y down from the top left,
// pixel centres at half-integers), depth z in the viewport's range and the
// reciprocal of w: the target's top row is stored first, so y needs no flip.
void EmitScreen(vec4 p) {
  float w = p.w > 0.0 ? 1.0 / p.w : 1.0;
  vec2 ndc = (p.xy - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
  float span = uDepthRange.y - uDepthRange.x;
  float z = span != 0.0 ? (p.z - uDepthRange.x) / span : 0.0;
  gl_Position = vec4(ndc * w, (z * 2.0 - 1.0) * w, w);
  oFog = p.z;
}

// A clip-space position as the console's programs give it: y up, depth 0 to
// w.
void EmitClip(vec4 p) {
  gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
  oFog = p.w != 0.0 ? p.z / p.w : p.z;
}

// The first staged matrix (rows in load slots 0 to 2) applied to a position.
vec4 StagedWorld(vec3 p) {
  vec4 q = vec4(p, 1.0);
  return vec4(dot(q, c[0]), dot(q, c[1]), dot(q, c[2]), 1.0);
}

// A world position through the view-projection (c75 to c78), with the fog
// on the view depth as the level's programs take it; the clip position.
vec4 EmitWorld(vec4 world) {
  vec4 clip = vec4(dot(world, c[171]), dot(world, c[172]), dot(world, c[173]), dot(world, c[174]));
  EmitClip(clip);
  oFog = abs(clip.w);
  return clip;
}

// A texture coordinate input: 16-bit coordinates are fixed point,
// t = (s + 0.5) / 2047.96875.
vec4 TexIn(int reg, vec4 raw) {
  if (((uShortInputs >> reg) & 1) != 0) return vec4((raw.xy + 0.5) / 2047.96875, raw.zw);
  return raw;
}

// Diffuse v2, specular v3 and coordinate sets 0 to 3 (v6 to v9) as given.
void PassInputs() {
  oD0 = v2;
  oD1 = v3;
  oT[0] = TexIn(6, v6);
  oT[1] = TexIn(7, v7);
  oT[2] = TexIn(8, v8);
  oT[3] = TexIn(9, v9);
}
)";

// Finish() is the common end of the pixel programs: it clamps, runs the alpha test on an 8-bit
// alpha, then applies fog, then the signed-add split. Alpha 0.5 becomes 128, so with uAlphaRef 128
// function 4 discards the pixel and function 6 keeps it. Linear fog from 10 to 50 at d = 20 leaves
// (50 - 20) / 40 = 0.75 of the colour. A carried fog returns early and so skips the signed-add
// step. VIEW_FOG is tested inside this text, so a define placed after the prelude comes too late
// to change it.
constexpr const char* kFragmentPrelude = R"(#version 330 core
in vec4 oD0;
in vec4 oD1;
in vec4 oT[4];
in float oFog;
uniform vec4 uPc[8];        // pixel constants c0 to c7, quantised to 8 bits
uniform vec4 uTexScale[4];  // per stage: 1 / size for texel-addressed (linear) textures, else 1
uniform vec4 uTFactor;
uniform int uAlphaKill;     // bit s: texels of alpha 0 on stage s are not drawn
uniform int uAlphaFunc;     // 0 never, 1 less, 2 equal, 3 less or equal, 4 greater, 5 not equal, 6 greater or equal, 7 always
uniform int uAlphaRef;      // 0 to 255
uniform int uFogMode;       // 0 off, 1 exp, 2 exp2, 3 linear
uniform vec4 uFog;          // start, end, density
uniform vec3 uFogColour;
uniform float uFogCarry;    // > 0: a multiplying pass carries the fog (its factor, 1 or 2)
uniform int uSignedAdd;     // signed-add blending's passes: 1 what lies above one half, 2 what lies below
layout(location = 0, index = 0) out vec4 fragColour;
layout(location = 0, index = 1) out vec4 fragFactor;  // the picture's factor when the fog is carried

// A depth in 0 to 1 as the depth surface's 24-bit word, rounded to the
// nearest. Near the top of the range a float holds whole numbers only, so
// adding one half before truncating rounds half-way values up to the next
// even word: 0xFEFFFF would become 0xFF0000, and the far plane 0xFFFFFF
// 2^24, one past every table indexed by the word's bytes.
uint DepthWord(float depth) { return min(uint(round(clamp(depth, 0.0, 1.0) * 16777215.0)), 16777215u); }

vec4 Kill(int stage, vec4 t) {
  if (((uAlphaKill >> stage) & 1) != 0 && t.a == 0.0) discard;
  return t;
}

void Finish(vec4 colour) {
  colour = clamp(colour, 0.0, 1.0);
  int a = int(colour.a * 255.0 + 0.5);
  bool pass = true;
  if (uAlphaFunc == 0) pass = false;
  else if (uAlphaFunc == 1) pass = a < uAlphaRef;
  else if (uAlphaFunc == 2) pass = a == uAlphaRef;
  else if (uAlphaFunc == 3) pass = a <= uAlphaRef;
  else if (uAlphaFunc == 4) pass = a > uAlphaRef;
  else if (uAlphaFunc == 5) pass = a != uAlphaRef;
  else if (uAlphaFunc == 6) pass = a >= uAlphaRef;
  if (!pass) discard;
  if (uFogMode != 0) {
#ifdef VIEW_FOG
    float d = oFog;  // distance along the view axis, in the fog range's units
#else
    float d = gl_FragCoord.z;
#endif
    float f = 1.0;
    if (uFogMode == 3) f = uFog.y != uFog.x ? (uFog.y - d) / (uFog.y - uFog.x) : 1.0;
    else if (uFogMode == 1) f = exp(-uFog.z * d);
    else if (uFogMode == 2) f = exp(-(uFog.z * d) * (uFog.z * d));
    f = clamp(f, 0.0, 1.0);
    if (uFogCarry > 0.0) {
      // The pass multiplies the picture below, drawn without fog: the
      // picture is scaled by the pass's factor, faded by the fog, and the
      // fog colour added, so the whole pixel is fogged once.
      fragFactor = vec4(colour.rgb * (uFogCarry * f), 1.0);
      fragColour = vec4(uFogColour * (1.0 - f), colour.a);
      return;
    }
    colour.rgb = mix(uFogColour, colour.rgb, f);
  }
  if (uSignedAdd == 1) colour = max(colour - 0.5, 0.0);
  else if (uSignedAdd == 2) colour = max(0.5 - colour, 0.0);
  fragFactor = colour;
  fragColour = colour;
}
)";

// Fills every %d of the pattern with the same number. Six copies are passed, so a pattern may hold
// at most six; printf ignores the ones left over. Only int conversions are valid here, and text
// beyond 255 characters would be cut without notice.
std::string Format(const char* format, int a) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, a, a, a, a, a);
  return text;
}

// The sampler of each stage and its sampling function `SampleN()`, which
// reads stage N's coordinates (texel-addressed textures scaled to 0..1)
// and applies the stage's alpha kill.
std::string SamplerCode(const GlSamplerKind kinds[4]) {
  // All four stages get a SampleN(), even those without a texture, so a body may call any of them
  // and still compile. A stage of kind kNone reads as opaque black, skips the alpha kill and
  // declares no sampler, which leaves the name sN free for a body to declare itself.
  std::string code;
  for (int s = 0; s < 4; ++s) {
    switch (kinds[s]) {
      case GlSamplerKind::kNone:
        code += Format("vec4 Sample%d() { return vec4(0.0, 0.0, 0.0, 1.0); }\n", s);
        break;
      case GlSamplerKind::k2D:
        code += Format("uniform sampler2D s%d;\n", s);
        // The stage number fills all five places: stage 2 gives "vec4 Sample2() { return Kill(2,
        // texture(s2, oT[2].xy * uTexScale[2].xy)); }".
        code += Format("vec4 Sample%d() { return Kill(%d, texture(s%d, oT[%d].xy * uTexScale[%d].xy)); }\n", s);
        break;
      case GlSamplerKind::kCube:
        code += Format("uniform samplerCube s%d;\n", s);
        // A cube map is read by direction, whose length does not matter, so the stage's texel
        // scale is left out.
        code += Format("vec4 Sample%d() { return Kill(%d, texture(s%d, oT[%d].xyz)); }\n", s);
        break;
      case GlSamplerKind::kVolume:
        code += Format("uniform sampler3D s%d;\n", s);
        code += Format("vec4 Sample%d() { return Kill(%d, texture(s%d, oT[%d].xyz * uTexScale[%d].xyz)); }\n", s);
        break;
    }
  }
  return code;
}

// ---- The program library -------------------------------------------------------

struct LibraryProgram {
  // The key under which FindProgram looks; it must be unique within its table, because the first
  // match wins and a second entry would never be reached.
  uint32_t id;
  // GLSL text without a #version line or the shared declarations; the prelude put in front
  // supplies both, and the body must define main().
  const char* body;
};

// Vertex programs: every one writes the position (EmitScreen or EmitClip),
// oD0, oD1 and oT[0..3].
constexpr const char* kScreenVertex = R"(
// Pre-transformed vertices: position in target pixels with reciprocal w in
// v0, diffuse v2, specular v3, texture coordinate sets 0 to 3 in v6 to v9.
void main() {
  EmitScreen(v0);
  PassInputs();
}
)";

// The w given to EmitScreen is 1, so its reciprocal is 1 too and the sprite is interpolated
// without perspective. Coordinate set 0 is copied to all four outputs, so that a pixel program
// reading another stage still gets defined coordinates.
constexpr const char* kStagedMatrixVertex = R"(
// Sprites and glyphs: the position through the first staged matrix (rows in
// load slots 0 to 2) gives target pixels; diffuse v2, coordinate set 0 in v6.
void main() {
  vec4 p = vec4(v0.xyz, 1.0);
  EmitScreen(vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), 1.0));
  oD0 = v2;
  oD1 = v3;
  oT[0] = TexIn(6, v6);
  oT[1] = oT[0];
  oT[2] = oT[0];
  oT[3] = oT[0];
}
)";

// v6 is decoded here and not through TexIn, whose 2048-unit scale belongs to a different encoding.
// The signed 16-bit range maps onto the whole texture: -32768 gives -32767.5 / 65535 + 0.5 = 0,
// and 32767 gives 32767.5 / 65535 + 0.5 = 1.
constexpr const char* kFontVertex = R"(
// Glyph quads: the position through the first staged matrix gives target
// pixels; diffuse v2 is the channel mask; coordinate set 0 in v6 holds the
// glyph encoding of 16-bit values, (t - 0.5) x 65535 - 0.5.
void main() {
  vec4 p = vec4(v0.xyz, 1.0);
  EmitScreen(vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), 1.0));
  oD0 = v2;
  oD1 = v3;
  oT[0] = vec4((v6.xy + 0.5) / 65535.0 + 0.5, 0.0, 1.0);
  oT[1] = oT[0];
  oT[2] = oT[0];
  oT[3] = oT[0];
}
)";

// Example: u = 30820 is 15 x 2048 + 100, so the level is 15, the alpha factor 31 / 31 = 1 and the
// texel position 100. The right edge at the same level arrives as 30719 = 14 x 2048 + 2047; adding
// one before the division still reads level 15, while the position stays 2047. Coordinates that
// arrive as floats are first turned back into 16-bit units. oFog is set after EmitClip because
// EmitClip writes its own value there.
constexpr const char* kDecalVertex = R"(
// Decals: world positions through the first staged matrix and the
// view-projection; coordinate set 0 in v6 holds 16-bit values of 2048 units a
// texture width. The whole widths of u are the decal's fade level, 15 when
// new and one less each fade step down to -16: the vertex alpha falls from 1
// at 15 to 0 at -16. A u at the texture's right edge was packed one width
// lower with the fraction 2047, so the level is read one unit on.
void main() {
  vec4 p = vec4(v0.xyz, 1.0);
  vec4 world = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), 1.0);
  EmitClip(vec4(dot(world, c[171]), dot(world, c[172]), dot(world, c[173]), dot(world, c[174])));
  oFog = abs(dot(world, c[174]));
  vec2 raw = ((uShortInputs >> 6) & 1) != 0 ? v6.xy : v6.xy * 2047.96875 - 0.5;
  float level = floor((raw.x + 1.0) / 2048.0);
  oD0 = vec4(v2.rgb, v2.a * clamp((level + 16.0) / 31.0, 0.0, 1.0));
  oD1 = v3;
  float u = raw.x - 2048.0 * floor(raw.x / 2048.0);
  oT[0] = vec4((u + 0.5) / 2047.96875, (raw.y + 0.5) / 2047.96875, 0.0, 1.0);
  oT[1] = oT[0];
  oT[2] = oT[0];
  oT[3] = oT[0];
}
)";

// Several ids may share one body, as the occluder and scatter entries do. A program added here is
// found by GlVertexSource, listed by GlLibraryVertexPrograms and reported by GlHasVertexProgram
// without further changes.
const LibraryProgram kVertexPrograms[] = {
    // The copy materials' programs: "CopyMtl" (vertex slot 0x20) and
    // "CopyMtlT0" (0x1F); also the fade, the blit and the second cursor-icon
    // material.
    {shader_program::VertexTableProgram(0x20), kScreenVertex},
    {shader_program::VertexTableProgram(0x1F), kScreenVertex},
    // Button glyphs, particles sprites of the UI and the first cursor-icon
    // material (vertex slot 9).
    {shader_program::VertexTableProgram(9), kStagedMatrixVertex},
    {shader_program::kFontVertexProgram, kFontVertex},
    {shader_program::kParticleVertexProgram, kGlParticleVertex},
    {shader_program::kDecalVertexProgram, kDecalVertex},
    {shader_program::kOccluderDepthVertexProgram, kGlOccluderVertex},
    // The level's depth-only draws: the occluders and the visibility boxes
    // (vertex slot 6, and slot 2 for the boxes with normals).
    {shader_program::VertexTableProgram(6), kGlOccluderVertex},
    {shader_program::VertexTableProgram(2), kGlOccluderVertex},
    {shader_program::kBlobShadowVertexProgram, kGlBlobShadowVertex},
    {shader_program::kHeatShimmerVertexProgram, kGlHeatVertex},
    {shader_program::kBloomVertexProgram, kGlBloomVertex},
    {shader_program::kBloomBlurVertexProgram, kGlBloomBlurVertex},
    // The sky's.
    {shader_program::kSkyDomeVertexProgram, kGlSkyDomeVertex},
    {shader_program::kSkyScatterVertexProgramBase + 0, kGlSkyScatterVertex},
    {shader_program::kSkyScatterVertexProgramBase + 1, kGlSkyScatterVertex},
    {shader_program::kSkyScatterVertexProgramBase + 2, kGlSkyScatterVertex},
    {shader_program::kSkyScatterVertexProgramBase + 3, kGlSkyScatterVertex},
    {shader_program::kSkyScatterVertexProgramBase + 4, kGlSkyScatterVertex},
    {shader_program::kSkyScatterVertexProgramBase + 5, kGlSkyScatterVertex},
    {shader_program::kPlanetVertexProgram, kGlPlanetVertex},
    {shader_program::kFlatLayerVertexProgram, kGlFlatLayerVertex},
    {shader_program::kStormVertexProgram, kGlStormVertex},
    {shader_program::kShellVolumeVertexProgram, kGlPlanetVertex},
};

// Pixel programs: every one ends with Finish(colour).
const LibraryProgram kPixelPrograms[] = {
    // Texture times diffuse (pixel slot 0x0F).
    {shader_program::PixelTableProgram(0x0F), "void main() { Finish(Sample0() * oD0); }\n"},
    // The vertex colour alone (pixel slot 0x0E): the renderer's filled
    // rectangles draw their colour through it with no texture bound.
    {shader_program::PixelTableProgram(0x0E), "void main() { Finish(oD0); }\n"},
    {shader_program::kParticleHeatPixelProgram, kGlParticleHeatPixel},
    {shader_program::kHeatPatternPixelProgram, kGlHeatPatternPixel},
    {shader_program::kHeatScreenPixelProgram, kGlHeatScreenPixel},
    {shader_program::kDepthFogPixelProgram, kGlDepthFogPixel},
    {shader_program::kBloomDownsamplePixelProgram, kGlBloomDownsamplePixel},
    {shader_program::kBloomBlurPixelProgram, kGlBloomBlurPixel},
    {shader_program::kBloomCompositePixelProgram, kGlBloomCompositePixel},
    {shader_program::kPlanetPixelProgram, kGlPlanetPixel},
    {shader_program::kFlatLayerPixelProgram, kGlFlatLayerPixel},
    {shader_program::kStormPixelProgram, kGlStormPixel},
    {shader_program::kShellVolumePixelProgram, kGlShellVolumePixel},
    // The fade: the fade colour over the copy of the screen on stage 0 at the
    // vertex alpha; the result is opaque.
    {shader_program::kFadePixelProgram,
     "void main() { Finish(vec4(mix(Sample0().rgb, oD0.rgb, oD0.a), 1.0)); }\n"},
    // The level's back-buffer copy: the picture on stage 0 (a copy of the
    // target it draws into) keeps its share alpha of itself and takes the
    // fog colour for the rest; the alpha is cleared.
    {shader_program::kBackBufferCopyPixelProgram, R"(
void main() {
  vec4 picture = Sample0();
  Finish(vec4(mix(uFogColour, picture.rgb, picture.a), 0.0));
}
)"},
    // Text: the colour of c5; the coverage is the texel channel that the
    // diffuse mask selects (the mask holds the draw alpha in that channel
    // and 0 in the others).
    {shader_program::kFontPixelProgram,
     "void main() { Finish(vec4(uPc[5].rgb, uPc[5].a * clamp(dot(Sample0(), oD0), 0.0, 1.0))); }\n"},
    // A movie frame: luma on stage 0, the red and blue differences on
    // stages 1 and 2, all read at stage 0's place. c6 holds the offsets
    // (luma, red difference, blue difference in red, green, blue); c3, c4
    // and c5 the weights of red, green and blue, a quarter of the true ones
    // (the green row keeps 1 - w and 0.5 - w for its two negative weights);
    // c7, c1 and c2 place red, green and blue, and c2's alpha is the alpha.
    {shader_program::kMovieYuvPixelProgram, R"(
uniform sampler2D s1;
uniform sampler2D s2;
void main() {
  vec2 at = oT[0].xy * uTexScale[0].xy;
  vec3 yuv = vec3(Sample0().r, texture(s1, at).r, texture(s2, at).r) - uPc[6].rgb;
  float red = 4.0 * dot(yuv, uPc[3].rgb);
  float green = 4.0 * (uPc[4].g * yuv.x - (1.0 - uPc[4].r) * yuv.y - (0.5 - uPc[4].b) * yuv.z);
  float blue = 4.0 * dot(yuv, uPc[5].rgb);
  Finish(vec4(uPc[7].rgb * red + uPc[1].rgb * green + uPc[2].rgb * blue, uPc[2].a));
}
)"},
};

// A linear search over the half-open range from begin to end. It returns a pointer into the
// constant table, which stays valid for the life of the process, or null when the id is absent.
const LibraryProgram* FindProgram(const LibraryProgram* begin, const LibraryProgram* end, uint32_t id) {
  for (const LibraryProgram* p = begin; p != end; ++p)
    if (p->id == id) return p;
  return nullptr;
}

// ---- Fixed function -----------------------------------------------------------

// A stage argument: diffuse 0, current 1, texture 2, factor 3, specular 4,
// temporary 5; 0x10 takes the complement, 0x20 replicates alpha.
std::string Argument(uint32_t arg, int stage) {
  // Returns a vec4 expression as text, naming the locals cur, tmp and tex that FixedFragmentBody
  // declares, so it is only usable inside that body. On stage 0 "current" means the diffuse
  // colour, as no earlier stage has produced a result.
  std::string base;
  switch (arg & 0x0F) {
    case 0: base = "oD0"; break;
    case 1: base = stage == 0 ? "oD0" : "cur"; break;
    case 2: base = "tex"; break;
    case 3: base = "uTFactor"; break;
    case 4: base = "oD1"; break;
    case 5: base = "tmp"; break;
    default: base = "cur"; break;
  }
  // The two modifier bits can be combined: 0x32 is the texture with both, and gives "(vec4(1.0) -
  // (tex).aaaa)". The parentheses keep the swizzle and the subtraction applied to the whole
  // argument.
  if (arg & 0x20) base = "(" + base + ").aaaa";
  if (arg & 0x10) base = "(vec4(1.0) - " + base + ")";
  return base;
}

// An operation on two arguments `a` and `b` (both vec4), taking the swizzle
// `part` (".rgb" or ".a").
std::string Operation(uint32_t op, const std::string& a, const std::string& b, const char* part) {
  // Each argument is wrapped before its swizzle is added, so a complemented argument stays one
  // operand. The returned text is not wrapped as a whole: it is meant to be the full right-hand
  // side of a declaration and would need parentheses inside a larger expression.
  const std::string x = "(" + a + ")" + part, y = "(" + b + ")" + part;
  switch (op) {
    case 2: return x;
    case 3: return y;
    case 4: return x + " * " + y;
    case 5: return x + " * " + y + " * 2.0";
    case 6: return x + " * " + y + " * 4.0";
    case 7: return x + " + " + y;
    case 8: return x + " + " + y + " - 0.5";
    case 9: return "(" + x + " + " + y + " - 0.5) * 2.0";
    case 10: return x + " - " + y;
    case 11: return x + " + " + y + " - " + x + " * " + y;
    // mix(y, x, t) is x * t + y * (1 - t), so the second argument comes first in the text: at
    // texture alpha 1 the result is the first argument, at 0 the second. The neighbouring cases
    // differ only in where t comes from.
    case 12: return "mix(" + y + ", " + x + ", oD0.a)";
    case 13: return "mix(" + y + ", " + x + ", tex.a)";
    case 14: return "mix(" + y + ", " + x + ", uTFactor.a)";
    case 15: return x + " + " + y + " * (1.0 - tex.a)";
    case 16: return "mix(" + y + ", " + x + ", cur.a)";
    case 24: {
      // The dot product takes the rgb of both arguments even when the alpha part is asked for,
      // hence a and b and not x and y. Components are centred on 0.5: two arguments of (1.0, 0.5,
      // 0.5) give 4 * 0.5 * 0.5 = 1. The result is one number, widened to a vec3 for the colour
      // part.
      const std::string dot = "clamp(4.0 * dot((" + a + ").rgb - 0.5, (" + b + ").rgb - 0.5), 0.0, 1.0)";
      return std::string(part) == ".a" ? dot : "vec3(" + dot + ")";
    }
    default: return x + " * " + y;  // modulate for the operations the console's passes never use
  }
}

// Writes one block per active stage, each reading what the earlier ones left in cur and tmp. With
// no active stage the diffuse colour goes straight to Finish(), because cur starts as oD0.
// Modulating texture (argument 2) with current (argument 1) on stage 0 produces "vec3 rgb =
// (tex).rgb * (oD0).rgb;".
std::string FixedFragmentBody(const GlFragmentKey& key) {
  std::string code = "void main() {\n  vec4 cur = oD0;\n  vec4 tmp = vec4(0.0);\n  vec4 tex;\n";
  for (int s = 0; s < 4; ++s) {
    const GlStageKey& st = key.stages[s];
    // The first stage whose colour operation is 0 or 1 ends the chain; later stages are ignored
    // even if they are set up.
    if (st.colour_op <= 1) break;
    // The texture is sampled even if no argument uses it, so the stage's alpha kill can still
    // discard the pixel. The braces give each stage its own rgb and a, which would otherwise be
    // declared twice.
    code += "  tex = Sample" + std::to_string(s) + "();\n  {\n";
    // The colour goes into a local and not into cur, because the alpha computed next must still
    // see the values from before this stage.
    code += "    vec3 rgb = " +
            Operation(st.colour_op, Argument(st.colour_arg1, s), Argument(st.colour_arg2, s), ".rgb") + ";\n";
    // With its alpha operation off, a stage passes on the current alpha, also when its result is
    // written to tmp.
    if (st.alpha_op <= 1)
      code += std::string("    float a = ") + (s == 0 ? "oD0" : "cur") + ".a;\n";
    else
      code += "    float a = " + Operation(st.alpha_op, Argument(st.alpha_arg1, s), Argument(st.alpha_arg2, s), ".a") +
              ";\n";
    // Result 5 is the same code that Argument reads back as the temporary; any other value writes
    // cur. Clamping after each stage means that an overflow such as 0.8 + 0.6 enters the next
    // stage as 1.0 and not 1.4.
    code += std::string("    ") + (st.result == 5 ? "tmp" : "cur") + " = clamp(vec4(rgb, a), 0.0, 1.0);\n  }\n";
  }
  // The specular colour is added after the last stage but before Finish(), so fog also covers it.
  // Alpha is left alone, so the alpha test does not change.
  if (key.specular_add) code += "  cur.rgb = clamp(cur.rgb + oD1.rgb, 0.0, 1.0);\n";
  code += "  Finish(cur);\n}\n";
  return code;
}

// Writes main() for a fixed-function vertex. Choices that depend on the format, the coordinate
// sets or the transform flags are settled while the text is built, so those values must be part of
// the key; the matrices are uniforms and can change without new text.
std::string FixedVertexBody(const GlVertexKey& key) {
  const GlFixedLayout layout = DecodeFixedVertexFormat(key.vertex_format);
  std::string code =
      "uniform mat4 uWorldViewProjection;  // row-vector matrices as the device takes them\n"
      "uniform mat4 uTextureMatrix[4];\n"
      "void main() {\n";
  // Transformed vertices already hold target pixels, so the matrix is not applied to them.
  if (layout.transformed)
    code += "  EmitScreen(v0);\n";
  else
    code += "  EmitClip(uWorldViewProjection * vec4(v0.xyz, 1.0));\n";
  // A missing diffuse colour becomes white and a missing specular colour zero, the neutral values
  // for a modulate and for the specular add.
  code += layout.inputs[kGlDiffuseRegister].floats ? "  oD0 = v2;\n" : "  oD0 = vec4(1.0);\n";
  code += layout.inputs[kGlSpecularRegister].floats ? "  oD1 = v3;\n" : "  oD1 = vec4(0.0);\n";
  for (int s = 0; s < 4; ++s) {
    // Only the low three bits pick the coordinate set, and the register test below keeps the index
    // within the sixteen vertex inputs.
    const uint32_t set = key.coordinate_set[s] & 7;
    const uint32_t reg = kGlFirstTexCoordRegister + set;
    const uint32_t floats = reg < 16 ? layout.inputs[reg].floats : 0;
    // The vertex has no such set: the stage gets fixed coordinates, and the continue also skips
    // its texture matrix and divide.
    if (floats == 0) {
      code += "  oT[" + std::to_string(s) + "] = vec4(0.0, 0.0, 0.0, 1.0);\n";
      continue;
    }
    // The coordinates as given, with 1 after the last one given.
    std::string given = "v" + std::to_string(reg);
    // TexIn checks the uShortInputs bit at draw time, so that bit must be set for this register or
    // the raw integers pass through unscaled.
    if (layout.inputs[reg].shorts) given = "TexIn(" + std::to_string(reg) + ", " + given + ")";
    std::string t;
    switch (floats) {
      // The 1 after the last given component lets a texture matrix move the coordinates: (u, v)
      // becomes (u, v, 1, 0), so the matrix's third column, as the shader multiplies it, is added
      // as an offset.
      case 1: t = "vec4(" + given + ".x, 1.0, 0.0, 0.0)"; break;
      case 2: t = "vec4(" + given + ".xy, 1.0, 0.0)"; break;
      case 3: t = "vec4(" + given + ".xyz, 1.0)"; break;
      default: t = given; break;
    }
    // The low byte is the number of transformed coordinates; 0 means that the stage uses no
    // texture matrix.
    const uint32_t count = key.transform_flags[s] & 0xFF;
    if (count != 0) t = "(uTextureMatrix[" + std::to_string(s) + "] * " + t + ")";
    code += "  oT[" + std::to_string(s) + "] = " + t + ";\n";
    // The 0x100 bit asks for a projective divide by the last counted component: flags 0x103 divide
    // oT by its z. The written test skips the divide when that component is 0, and a count of 1
    // has nothing to be divided.
    if (count != 0 && (key.transform_flags[s] & 0x100) != 0 && count >= 2 && count <= 4) {
      const char* last = count == 2 ? "y" : count == 3 ? "z" : "w";
      code += "  if (oT[" + std::to_string(s) + "]." + last + " != 0.0) oT[" + std::to_string(s) +
              "] /= oT[" + std::to_string(s) + "]." + last + ";\n";
    }
  }
  code += "}\n";
  return code;
}

// Folds one value into the running hash. The shifts of h make the result depend on order, so two
// fields with swapped values normally hash differently; unsigned overflow simply wraps.
void Mix(size_t& h, size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); }

}  // namespace

// Both preludes begin with the #version line, which GLSL requires ahead of all else but comments
// and white space, so text built on them must come after. The pointers refer to string constants
// and need no freeing.
const char* GlVertexPrelude() { return kVertexPrelude; }
const char* GlFragmentPrelude() { return kFragmentPrelude; }

// Walks the vertex in memory order: position, blend weights, normal, point size, diffuse,
// specular, coordinate sets. The running offset must grow for every part present, read or not, or
// all later parts would be misplaced. Example: 0x142 with float coordinates has a position at 0,
// diffuse at 12 and one two-float set at 16, for a stride of 24.
GlFixedLayout DecodeFixedVertexFormat(uint32_t vertex_format) {
  GlFixedLayout layout;
  uint32_t offset = 0;
  const uint32_t position = vertex_format & 0x00E;
  if (position == 0x004) {
    layout.transformed = true;
    layout.inputs[0] = {0, 4, false};
    offset = 16;
  } else if (position != 0) {
    // XYZ, then 0 to 4 blend weights (codes 0x006 to 0x00C).
    layout.inputs[0] = {0, 3, false};
    // Blend weights get no input but still take up space, four bytes each: code 0x006 has one
    // weight and gives 16, code 0x00C has four and gives 28.
    offset = 12 + (position >= 0x006 ? (position - 0x004) / 2 * 4 : 0);
  }
  if (vertex_format & 0x010) {
    layout.inputs[1] = {offset, 3, false};
    offset += 12;
  }
  // No input reads the point size; only its four bytes are stepped over.
  if (vertex_format & 0x020) offset += 4;  // point size
  if (vertex_format & 0x040) {
    // A colour is four components packed into four bytes, hence the true flag and a step of 4 and
    // not 16.
    layout.inputs[kGlDiffuseRegister] = {offset, 4, true};
    offset += 4;
  }
  if (vertex_format & 0x080) {
    layout.inputs[kGlSpecularRegister] = {offset, 4, true};
    offset += 4;
  }
  const uint32_t sets = (vertex_format >> 8) & 0xF;
  const bool shorts = (vertex_format & kFixedShortTexCoords) != 0;
  // The count field can say up to 15, but the two-bit size codes from bit 16 upwards have room for
  // only eight sets.
  for (uint32_t i = 0; i < sets && i < 8; ++i) {
    // The size codes do not run in order: 0 means two components, 1 three, 2 four and 3 one.
    static constexpr uint32_t kFloats[4] = {2, 3, 4, 1};
    const uint32_t floats = kFloats[(vertex_format >> (16 + 2 * i)) & 3];
    layout.inputs[kGlFirstTexCoordRegister + i] = {offset, floats, false, shorts};
    // Short coordinates take two bytes per component, so a two-component set advances by 4 bytes
    // and not 8.
    offset += floats * (shorts ? 2 : 4);
  }
  layout.stride = offset;
  return layout;
}

// Equal keys must give equal hashes, so only values that take part in the key's comparison belong
// here. Leaving a field out would merely cause more collisions.
size_t HashGlVertexKey(const GlVertexKey& key) {
  size_t h = key.fixed;
  Mix(h, key.program_id);
  Mix(h, key.vertex_format);
  Mix(h, key.generated);
  Mix(h, key.features);
  Mix(h, key.inputs);
  for (int s = 0; s < 4; ++s) {
    Mix(h, key.coordinate_set[s]);
    Mix(h, key.transform_flags[s]);
  }
  return h;
}

size_t HashGlFragmentKey(const GlFragmentKey& key) {
  size_t h = key.fixed;
  Mix(h, key.program_id);
  Mix(h, key.specular_add);
  Mix(h, key.generated);
  Mix(h, key.features);
  for (int s = 0; s < 4; ++s) {
    const GlStageKey& st = key.stages[s];
    Mix(h, static_cast<size_t>(key.samplers[s]));
    // Packs the seven stage settings into one word, eight bits apart, so each stage needs a single
    // mixing step. Each value is widened before it is shifted; shifts of 32 and more need a 64-bit
    // size_t.
    Mix(h, size_t{st.colour_op} | size_t{st.colour_arg1} << 8 | size_t{st.colour_arg2} << 16 |
               size_t{st.alpha_op} << 24 | size_t{st.alpha_arg1} << 32 | size_t{st.alpha_arg2} << 40 |
               size_t{st.result} << 48);
  }
  return h;
}

// The fixed flag is checked first, and program_id is then not looked at. An empty result means
// failure; error may be null and is left untouched on success.
std::string GlVertexSource(const GlVertexKey& key, std::string* error) {
  if (key.fixed) return std::string(kVertexPrelude) + FixedVertexBody(key);
  const LibraryProgram* p = FindProgram(std::begin(kVertexPrograms), std::end(kVertexPrograms), key.program_id);
  if (p == nullptr) {
    if (error) {
      char t[64];
      // The id is printed in hexadecimal and fits easily in the 64 characters.
      std::snprintf(t, sizeof t, "no vertex program 0x%X in the library", key.program_id);
      *error = t;
    }
    return {};
  }
  // The order matters: GLSL functions must be declared before they are used, so the prelude comes
  // first, then the text chosen by program id, then the body with main().
  return std::string(kVertexPrelude) + GlSkyVertexCommon(key.program_id) + p->body;
}

// Follows the same rules for failure and error as GlVertexSource. For a fixed key the sampler
// functions go between prelude and body, since they call Kill() and are themselves called from
// main().
std::string GlFragmentSource(const GlFragmentKey& key, std::string* error) {
  if (key.fixed) return std::string(kFragmentPrelude) + SamplerCode(key.samplers) + FixedFragmentBody(key);
  const LibraryProgram* p = FindProgram(std::begin(kPixelPrograms), std::end(kPixelPrograms), key.program_id);
  if (p == nullptr) {
    if (error) {
      char t[64];
      std::snprintf(t, sizeof t, "no pixel program 0x%X in the library", key.program_id);
      *error = t;
    }
    return {};
  }
  // Library programs read stage 0 through Sample0() and declare any other
  // sampler they use themselves.
  const GlSamplerKind kinds[4] = {GlSamplerKind::k2D, GlSamplerKind::kNone, GlSamplerKind::kNone,
                                  GlSamplerKind::kNone};
  // The samplers field of the key is not used for library programs. Stages 1 to 3 are kNone, so a
  // body can declare s1 or s2, as the movie program does, without a duplicate name; calling
  // Sample1() there would return opaque black and not that texture.
  std::string samplers = SamplerCode(kinds);
  return std::string(kFragmentPrelude) + samplers + p->body;
}

// The ids come in table order, one per entry, so ids that share a body are listed separately.
std::vector<uint32_t> GlLibraryVertexPrograms() {
  std::vector<uint32_t> ids;
  for (const LibraryProgram& p : kVertexPrograms) ids.push_back(p.id);
  return ids;
}

std::vector<uint32_t> GlLibraryPixelPrograms() {
  std::vector<uint32_t> ids;
  for (const LibraryProgram& p : kPixelPrograms) ids.push_back(p.id);
  return ids;
}

// Uses the same lookup as GlVertexSource, so true means that a body exists for the id, not that it
// has been compiled.
bool GlHasVertexProgram(uint32_t id) {
  return FindProgram(std::begin(kVertexPrograms), std::end(kVertexPrograms), id) != nullptr;
}

bool GlHasPixelProgram(uint32_t id) {
  return FindProgram(std::begin(kPixelPrograms), std::end(kPixelPrograms), id) != nullptr;
}

}  // namespace platform
