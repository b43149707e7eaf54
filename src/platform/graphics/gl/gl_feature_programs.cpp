#include "platform/graphics/gl/gl_feature_programs.h"

#include <cstdio>
#include <string>

namespace platform {

namespace {

// The fields of a feature word (see feature_programs.md).
constexpr uint32_t kLightingMode = 0x3;
constexpr uint32_t kFlag4 = 0x4;
constexpr uint32_t kLit8 = 0x8;
constexpr uint32_t kTextured = 0x10;
constexpr uint32_t kProjected = 0x20;
constexpr uint32_t kFlag40 = 0x40;
constexpr uint32_t kTint = 0x80;
constexpr uint32_t kTextureCount = 0x700;
constexpr uint32_t kMapD = 0x4000;
constexpr uint32_t kFlag8000 = 0x8000;
constexpr uint32_t kLightCount = 0x70000;
constexpr uint32_t kFlag80000 = 0x80000;
constexpr uint32_t kOpt15 = 0x100000;
constexpr uint32_t kFlag200000 = 0x200000;
constexpr uint32_t kMapC = 0x400000;
constexpr uint32_t kMapB = 0x800000;
constexpr uint32_t kMapA = 0x8000000;
constexpr uint32_t kVertexKind = 0x3000000;
constexpr uint32_t kTypeShift = 28;

uint32_t TypeOf(uint32_t word) { return word >> kTypeShift; }
uint32_t LightsOf(uint32_t word) {
  const uint32_t n = (word & kLightCount) >> 16;
  return n > 4 ? 4 : n;
}

// The stages a word's textures sit on, in the order the materials bind them:
// the base texture, map B, map A, map D; the light map of mode M = 2 on the
// stage the texture-count field names. -1: none.
struct Stages {
  int base = -1, map_b = -1, map_a = -1, map_d = -1, light_map = -1;
  int next = 0;  // the first stage after them
};
Stages StagesOf(uint32_t word) {
  Stages s;
  int next = 0;
  const uint32_t m = word & kLightingMode;
  const int light_map = m == 2 ? static_cast<int>((word & kTextureCount) >> 8) : -1;
  auto take = [&](bool present) -> int {
    if (!present || next >= 4) return -1;
    if (next == light_map && light_map != 0) ++next;
    return next < 4 ? next++ : -1;
  };
  // With the light map on stage 0 the word's only texture is the light map.
  s.base = take((word & kTextured) != 0 && light_map != 0);
  s.map_b = take((word & kMapB) != 0);
  s.map_a = take((word & kMapA) != 0);
  s.map_d = take((word & kMapD) != 0);
  if (light_map >= 0 && light_map < 4) s.light_map = light_map;
  s.next = next;
  return s;
}

std::string Num(uint32_t v) { return std::to_string(v); }

// The prelude with `define` switched on before its declarations.
std::string WithDefine(const char* prelude, const char* define) {
  std::string text = prelude;
  const size_t line = text.find('\n');
  return text.insert(line + 1, std::string("#define ") + define + "\n");
}

}  // namespace

uint32_t GlKnownFeatureBits(uint32_t word) {
  // Every type the generator makes knows the same bits; other types know
  // none (their programs are the library's, or they are not drawn yet).
  if (!GlGeneratesFeatureWord(word)) return 0xF0000000u;
  return 0xF0000000u | kLightingMode | kFlag4 | kLit8 | kTextured | kProjected | kFlag40 | kTint | kTextureCount |
         kMapD | kFlag8000 | kLightCount | kFlag80000 | kOpt15 | kFlag200000 | kMapC | kMapB | kMapA;
}

bool GlGeneratesFeatureWord(uint32_t word) { return TypeOf(word) <= 4; }

bool GlDefersFeatureWord(uint32_t word) {
  return TypeOf(word) == 4 || (TypeOf(word) == 0 && (word & kVertexKind) != 0);
}

std::string GlFeatureVertexSource(uint32_t word, uint8_t inputs) {
  const uint32_t type = TypeOf(word);
  const uint32_t m = word & kLightingMode;
  const uint32_t lights = LightsOf(word);
  std::string code = WithDefine(GlVertexPrelude(), "FEATURE_PROGRAM");
  char head[96];
  std::snprintf(head, sizeof head, "// Feature word 0x%08X.\n", word);
  code += head;
  code += R"(
// Rows r, r + 1, r + 2 of the staged constants applied to p.
vec3 Rows(int r, vec4 p) { return vec3(dot(p, c[r]), dot(p, c[r + 1]), dot(p, c[r + 2])); }
// Light i of the light set: position and reach in c51 + 2i, colour in c52 + 2i.
vec3 PointLight(int i, vec3 at, vec3 n) {
  vec4 place = c[147 + 2 * i];
  vec3 to = place.xyz - at;
  float d = length(to);
  float reach = place.w > 0.0 ? place.w : 1.0;
  float fall = clamp(1.0 - (d * d) / (reach * reach), 0.0, 1.0);
  float facing = d > 0.0 ? max(dot(n, to / d), 0.0) : 1.0;
  return c[148 + 2 * i].rgb * (facing * fall);
}
void main() {
)";
  code += (inputs & kGlPackedPosition) ? "  vec4 p = vec4(v0.xyz * c[155].x, 1.0);\n" : "  vec4 p = vec4(v0.xyz, 1.0);\n";
  if (inputs & kGlHasNormal)
    code += (inputs & kGlByteNormal) ? "  vec4 n = vec4(v1.xyz * c[180].w + c[180].x, 0.0);\n"
                                     : "  vec4 n = vec4(v1.xyz, 0.0);\n";
  else
    code += "  vec4 n = vec4(0.0);\n";
  if (inputs & kGlSkinned) {
    // Two weights given, the third makes them whole; matrix numbers 0 to 31.
    code += R"(  vec3 weight = vec3(v12.x, v12.y, max(1.0 - v12.x - v12.y, 0.0));
  ivec3 bone = clamp(ivec3(v13.xyz * 255.0 + 0.5), 0, 31) * 3;
  vec3 at = weight.x * Rows(bone.x, p) + weight.y * Rows(bone.y, p) + weight.z * Rows(bone.z, p);
  vec3 normal = weight.x * Rows(bone.x, n) + weight.y * Rows(bone.y, n) + weight.z * Rows(bone.z, n);
)";
  } else if (inputs & kGlPalette) {
    // A palette mesh: each vertex follows the piece its diffuse alpha names;
    // the alpha itself draws as opaque.
    code += R"(  int piece = clamp(int(v2.a * 255.0 + 0.5), 0, 31) * 3;
  vec3 at = Rows(piece, p);
  vec3 normal = Rows(piece, n);
)";
  } else {
    code += "  vec3 at = Rows(0, p);\n  vec3 normal = Rows(0, n);\n";
  }
  code += (inputs & kGlPalette) ? "  vec4 diffuse = vec4(v2.rgb, 1.0);\n" : "  vec4 diffuse = v2;\n";
  code += R"(  bool hasNormal = dot(normal, normal) > 0.0;
  normal = hasNormal ? normalize(normal) : vec3(0.0, 1.0, 0.0);
  vec4 world = vec4(at, 1.0);
  EmitClip(vec4(dot(world, c[171]), dot(world, c[172]), dot(world, c[173]), dot(world, c[174])));
  oFog = abs(dot(world, c[174]));
  vec4 set0 = TexIn(6, v6);
)";
  code += (inputs & kGlSecondSet) ? "  vec4 set1 = TexIn(7, v7);\n" : "  vec4 set1 = set0;\n";
  code += "  oT[0] = set0;\n  oT[1] = set1;\n  oT[2] = set0;\n  oT[3] = set0;\n";
  // oD0: the colour the texture is multiplied by; oD1: the light.
  const std::string sun = "max(dot(normal, -c[145].xyz), 0.0) * c[146].rgb";
  const std::string light = "c[181].rgb + (hasNormal ? " + sun + " : c[146].rgb)";
  switch (type) {
    case 0:
      code += "  oD0 = diffuse * c[182];\n";
      if (m == 0 || m == 1) {
        code += "  vec3 light = " + light + ";\n";
        for (uint32_t i = 0; i < lights; ++i) code += "  light += PointLight(" + Num(i) + ", at, normal);\n";
        code += "  oD1 = vec4(light, 1.0);\n";
      } else {
        code += "  oD1 = vec4(1.0);\n";
      }
      break;
    case 1:
      // The light of the opaque lists: ambient and sun, or the light map.
      code += (m == 2) ? "  vec3 light = vec3(1.0);\n" : "  vec3 light = " + light + ";\n";
      if (word & kTint) code += "  light *= c[182].rgb;\n";
      code += "  oD0 = vec4(light, 1.0);\n  oD1 = vec4(1.0);\n";
      break;
    case 2:
      code += "  vec3 light = vec3(0.0);\n";
      for (uint32_t i = 0; i < (lights == 0 ? 1u : lights); ++i)
        code += "  light += PointLight(" + Num(i) + ", at, normal);\n";
      code += "  oD0 = vec4(1.0);\n  oD1 = vec4(light, 1.0);\n";
      break;
    default:
      code += "  oD0 = diffuse * c[182];\n  oD1 = vec4(1.0);\n";
      break;
  }
  code += "}\n";
  return code;
}

std::string GlFeatureFragmentSource(uint32_t word, const GlSamplerKind samplers[4]) {
  const uint32_t type = TypeOf(word);
  const uint32_t m = word & kLightingMode;
  const Stages st = StagesOf(word);
  std::string code = WithDefine(GlFragmentPrelude(), "VIEW_FOG");
  char head[96];
  std::snprintf(head, sizeof head, "// Feature word 0x%08X.\n", word);
  code += head;
  // Stage s sampled at coordinates t; a stage without a texture reads white.
  for (int s = 0; s < 4; ++s) {
    const std::string n = std::to_string(s);
    switch (samplers[s]) {
      case GlSamplerKind::kNone: code += "vec4 Tex" + n + "(vec4 t) { return vec4(1.0); }\n"; break;
      case GlSamplerKind::k2D:
        code += "uniform sampler2D s" + n + ";\nvec4 Tex" + n + "(vec4 t) { return Kill(" + n + ", texture(s" + n +
                ", t.xy * uTexScale[" + n + "].xy)); }\n";
        break;
      case GlSamplerKind::kCube:
        code += "uniform samplerCube s" + n + ";\nvec4 Tex" + n + "(vec4 t) { return Kill(" + n + ", texture(s" + n +
                ", t.xyz)); }\n";
        break;
      case GlSamplerKind::kVolume:
        code += "uniform sampler3D s" + n + ";\nvec4 Tex" + n + "(vec4 t) { return Kill(" + n + ", texture(s" + n +
                ", t.xyz * uTexScale[" + n + "].xyz)); }\n";
        break;
    }
  }
  auto tex = [](int stage, const char* coords) { return "Tex" + std::to_string(stage) + "(" + coords + ")"; };
  code += "void main() {\n  vec4 colour = vec4(1.0);\n";
  auto maps = [&] {
    if (st.base >= 0) code += "  colour = " + tex(st.base, "oT[0]") + ";\n";
    if (st.map_b >= 0) code += "  colour.rgb *= 2.0 * " + tex(st.map_b, "oT[0]") + ".rgb;\n";
    if (st.map_a >= 0) code += "  colour.rgb *= " + tex(st.map_a, "oT[0]") + ".rgb;\n";
    if (st.map_d >= 0)
      code += "  { vec4 decal = " + tex(st.map_d, "oT[0]") + "; colour.rgb = mix(colour.rgb, decal.rgb, decal.a); }\n";
  };
  switch (type) {
    case 0:
      maps();
      code += "  colour *= oD0;\n";
      if (m == 2 && st.light_map >= 0)
        code += "  colour.rgb *= " + tex(st.light_map, "oT[1]") + ".rgb;\n";
      else
        code += "  colour.rgb *= oD1.rgb;\n";
      break;
    case 1:
      code += "  colour = oD0;\n";
      if (m == 2) code += "  colour.rgb *= Tex2(oT[1]).rgb;\n";
      if (word & kTint) code += "  colour.rgb *= Tex0(oT[0]).rgb;\n";
      break;
    case 2: code += "  colour = vec4(oD1.rgb, 1.0);\n"; break;
    default: {
      maps();
      code += "  colour *= oD0;\n";
      // The lit colour already drawn: the screen copy on the stage after
      // the maps, read at this pixel.
      const int screen = st.next;
      if ((word & kLit8) && screen < 4 && samplers[screen] == GlSamplerKind::k2D)
        code += "  colour.rgb *= texture(s" + std::to_string(screen) + ", gl_FragCoord.xy / vec2(textureSize(s" +
                std::to_string(screen) + ", 0))).rgb;\n";
      break;
    }
  }
  code += "  Finish(colour);\n}\n";
  return code;
}

}  // namespace platform
