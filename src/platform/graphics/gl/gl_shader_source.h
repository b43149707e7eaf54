#pragma once
// GLSL for the OpenGL backend. A draw's program is two parts: a vertex part
// (the fixed-function transform of a vertex format code, or a vertex program
// of the library by id) and a fragment part (the fixed-function texture
// stages generated from their states, or a pixel program of the library by
// id). Parts meet through the console's own output registers: oD0 and oD1
// (diffuse and specular), oT[0..3] (texture coordinates of stages 0 to 3) and
// oFog. Everything both parts read (constants, viewport, alpha test, fog) is
// a uniform, so one part serves every state it does not generate code for.
//
// See conventions.md beside this file for the rules every part keeps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a texture stage samples.
enum class GlSamplerKind : uint8_t { kNone = 0, k2D, kCube, kVolume };

struct GlVertexKey {
  bool fixed = true;
  uint32_t program_id = 0;     // a library vertex program (not fixed)
  uint32_t vertex_format = 0;  // the fixed-function vertex format code
  // Fixed function: per stage, the coordinate set it reads and its texture
  // transform flags.
  uint8_t coordinate_set[4] = {0, 1, 2, 3};
  uint16_t transform_flags[4] = {};
  // A program generated from a material's feature word (not fixed, and the
  // library holds no program of that id): the word, with only the bits the
  // generator knows, and how the inputs are stored (GlFeatureInputs).
  bool generated = false;
  uint32_t features = 0;
  uint8_t inputs = 0;
  bool operator==(const GlVertexKey&) const = default;
};

struct GlStageKey {
  uint8_t colour_op = 1, colour_arg1 = 2, colour_arg2 = 1;
  uint8_t alpha_op = 1, alpha_arg1 = 2, alpha_arg2 = 1;
  uint8_t result = 1;  // 1 current, 5 temporary
  bool operator==(const GlStageKey&) const = default;
};

struct GlFragmentKey {
  bool fixed = true;
  uint32_t program_id = 0;  // a library pixel program (not fixed)
  GlSamplerKind samplers[4] = {};
  GlStageKey stages[4];  // fixed only
  bool specular_add = false;
  bool generated = false;  // from the feature word, as the vertex key's
  uint32_t features = 0;
  bool operator==(const GlFragmentKey&) const = default;
};

size_t HashGlVertexKey(const GlVertexKey& key);
size_t HashGlFragmentKey(const GlFragmentKey& key);

// The sources of the two parts; empty with `error` set when the key names a
// program the library does not hold.
std::string GlVertexSource(const GlVertexKey& key, std::string* error);
std::string GlFragmentSource(const GlFragmentKey& key, std::string* error);

// The declarations every vertex part and every fragment part starts with
// (the output registers, the constants and the helpers EmitScreen, EmitClip,
// StagedWorld, EmitWorld, TexIn, PassInputs, Kill and Finish).
const char* GlVertexPrelude();
const char* GlFragmentPrelude();

// The programs of the library, for compiling them all at start-up.
std::vector<uint32_t> GlLibraryVertexPrograms();
std::vector<uint32_t> GlLibraryPixelPrograms();
bool GlHasVertexProgram(uint32_t id);
bool GlHasPixelProgram(uint32_t id);

// Input registers of the fixed-function vertex layout: position 0, normal 1,
// diffuse 2, specular 3, texture coordinate set i at 6 + i.
inline constexpr uint32_t kGlDiffuseRegister = 2;
inline constexpr uint32_t kGlSpecularRegister = 3;
inline constexpr uint32_t kGlFirstTexCoordRegister = 6;

// The layout a fixed-function vertex format code describes: per input
// register, its offset in the vertex, its float count (0: not present) and
// whether it is a 4-byte colour; and the vertex size the code implies.
struct GlFixedLayout {
  struct Input {
    uint32_t offset = 0;
    uint32_t floats = 0;  // components
    bool colour = false;
    bool shorts = false;  // 16-bit fixed-point components
  } inputs[16];
  uint32_t stride = 0;
  bool transformed = false;  // positions in target pixels with reciprocal w
};
GlFixedLayout DecodeFixedVertexFormat(uint32_t vertex_format);

}  // namespace platform
