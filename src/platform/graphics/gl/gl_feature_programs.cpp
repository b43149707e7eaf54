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
constexpr uint32_t kWater = 0x4000000;
constexpr uint32_t kFlag2 = 0x2;
constexpr uint32_t kMapCount = 0x1800;  // glow words: 0x800 per map A or B, 0x1000 for both
constexpr uint32_t kTypeShift = 28;

uint32_t TypeOf(uint32_t word) { return word >> kTypeShift; }

// What a word draws: a material pass, a shadow volume (type 4), the
// projected glow of mode 6 (type 0 with a vertex kind in bits 24-25), the
// water surface (type 0 with bit 26) or what the water reflects (bit 26 with
// bit 14: the screen shaders drawn above the water's plane).
enum class WordKind { kMaterial, kShadowVolume, kGlow, kWater, kWaterReflection };
WordKind KindOf(uint32_t word) {
  if (TypeOf(word) == 4) return WordKind::kShadowVolume;
  if (TypeOf(word) != 0) return WordKind::kMaterial;
  if (word & kWater) return (word & kMapD) ? WordKind::kWaterReflection : WordKind::kWater;
  if (word & kVertexKind) return WordKind::kGlow;
  return WordKind::kMaterial;
}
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
  // Every material type the generator makes knows the same bits; the
  // shadow volumes and the water know their own; other types know none
  // (their programs are the library's).
  if (!GlGeneratesFeatureWord(word)) return 0xF0000000u;
  switch (KindOf(word)) {
    case WordKind::kShadowVolume: return 0xF0000000u | kLightingMode | kFlag4 | kFlag40;
    case WordKind::kWater: return 0xF0000000u | kWater | kFlag2 | kFlag4 | kFlag40;
    case WordKind::kWaterReflection: return 0xF0000000u | kWater | kMapD | kFlag4;
    case WordKind::kGlow:
      return 0xF0000000u | kVertexKind | kLightingMode | kFlag4 | kProjected | kTextureCount | kMapCount |
             kFlag8000 | kFlag80000 | kOpt15 | kFlag200000 | kMapC;
    case WordKind::kMaterial: break;
  }
  return 0xF0000000u | kLightingMode | kFlag4 | kLit8 | kTextured | kProjected | kFlag40 | kTint | kTextureCount |
         kMapD | kFlag8000 | kLightCount | kFlag80000 | kOpt15 | kFlag200000 | kMapC | kMapB | kMapA;
}

bool GlGeneratesFeatureWord(uint32_t word) { return TypeOf(word) <= 4; }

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
)";
  const WordKind kind = KindOf(word);
  if (kind == WordKind::kShadowVolume) {
    // The volume's vertices facing away from the light (c49, the direction
    // the light travels) move along it down to the plane y = c51.w (the
    // node's height less the extrusion); a light that does not fall moves
    // them to infinity (w = 0), which the depth clamp of the pass keeps
    // drawn. Without normals, a diffuse alpha below one half marks the
    // vertices that move.
    code += R"(  vec3 travel = dot(c[145].xyz, c[145].xyz) > 0.0 ? normalize(c[145].xyz) : vec3(0.0, -1.0, 0.0);
  bool away = hasNormal ? dot(normal, travel) > 0.0 : diffuse.a < 0.5;
  vec4 world = vec4(at, 1.0);
  if (away) {
    if (travel.y < -0.0001) world.xyz = at + travel * max((c[147].w - at.y) / travel.y, 0.0);
    else world = vec4(travel, 0.0);
  }
  vec4 clip = EmitWorld(world);
  oD0 = vec4(1.0);
  oD1 = vec4(1.0);
  oT[0] = vec4(0.0);
  oT[1] = vec4(0.0);
  oT[2] = vec4(0.0);
  oT[3] = vec4(0.0);
}
)";
    return code;
  }
  if (kind == WordKind::kWater) {
    // Four waves (the water's vertex constants, registers 0 to 7): wave i's
    // phase is (A_i x + B_i z) / scale + C_i t in turns, its height D_i
    // sin(phase), with sine and cosine taken from their series in c3 and
    // c4 over -pi..pi. The surface rises by the sum; its normal leans by
    // the slopes.
    code += R"(  float waveScale = abs(c[98].x) > 0.001 ? c[98].x : 1.0;
  vec4 phase = fract((c[96] * at.x + c[97] * at.z) / waveScale + c[101] * c[98].w) * c[98].z - 0.5 * c[98].z;
  vec4 x2 = phase * phase;
  vec4 sine = phase * (1.0 + x2 * (c[99].x + x2 * (c[99].y + x2 * (c[99].z + x2 * c[99].w))));
  vec4 cosine = 1.0 + x2 * (c[100].x + x2 * (c[100].y + x2 * (c[100].z + x2 * c[100].w)));
  at.y += dot(c[102], sine);
  vec2 slope = vec2(dot(c[102] * cosine, c[96]), dot(c[102] * cosine, c[97])) * c[98].z / waveScale;
  vec3 waveNormal = normalize(vec3(-slope.x, 1.0, -slope.y));
)";
  }
  code += R"(  vec4 world = vec4(at, 1.0);
  vec4 clip = EmitWorld(world);
  vec4 set0 = TexIn(6, v6);
)";
  code += (inputs & kGlSecondSet) ? "  vec4 set1 = TexIn(7, v7);\n" : "  vec4 set1 = set0;\n";
  if (kind == WordKind::kWater) {
    // Stage 0 and stage 2 scroll by c7 (xy and zw); oT[1] the wave normal;
    // oT[2].zw the screen constant c88's offsets; oT[3] the place on the
    // screen; oD1 the way to the camera.
    code += R"(  oT[0] = vec4(set0.xy + c[103].xy, set0.zw);
  oT[1] = vec4(waveNormal, 0.0);
  oT[2] = vec4(set0.xy + c[103].zw, c[184].zw);
  oT[3] = vec4(clip.x, -clip.y, 0.0, clip.w);
  oD0 = diffuse * c[182];
  oD1 = vec4(c[178].xyz - at, 0.0);
}
)";
    return code;
  }
  if (kind == WordKind::kGlow) {
    // The glow texture's coordinates by the vertex kind: 1 set 0, 2 set 1,
    // 3 projected from the place on the screen (divided per pixel).
    const uint32_t vertex_kind = (word & kVertexKind) >> 24;
    if (vertex_kind == 1) code += "  oT[0] = set0;\n";
    else if (vertex_kind == 2) code += "  oT[0] = set1;\n";
    else code += "  oT[0] = vec4(0.5 * (clip.x + clip.w), 0.5 * (clip.w - clip.y), 0.0, clip.w);\n";
    code += "  oT[1] = set0;\n  oT[2] = set0;\n  oT[3] = set0;\n  oD0 = diffuse * c[182];\n  oD1 = vec4(1.0);\n}\n";
    return code;
  }
  code += "  oT[0] = set0;\n  oT[1] = set1;\n  oT[2] = set0;\n  oT[3] = set0;\n";
  if (kind == WordKind::kWaterReflection) {
    // Drawn into the water's reflection: oT[3].x is the height above the
    // water's plane (c87.y), below which nothing is drawn.
    code += "  oT[3] = vec4(at.y - c[183].y, 0.0, 0.0, 1.0);\n";
  }
  // oD0: the colour the texture is multiplied by; oD1: the light.
  const std::string sun = "max(dot(normal, -c[145].xyz), 0.0) * c[146].rgb";
  const std::string light = "c[181].rgb + (hasNormal ? " + sun + " : c[146].rgb)";
  switch (type) {
    case 0:
      code += "  oD0 = diffuse * c[182];\n";
      if ((m == 0 || m == 1) && kind == WordKind::kMaterial) {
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
  const WordKind kind = KindOf(word);
  auto sampler2d = [&](int stage) { return samplers[stage] == GlSamplerKind::k2D; };
  switch (kind) {
    case WordKind::kShadowVolume:
      // Colour writes are off in the stencil pass. The darkening variant
      // (M = 3) is blended by signed add: each face drawn takes an eighth
      // off the picture (0.5 - 0.125).
      code += m == 3 ? "  colour = vec4(vec3(0.375), 1.0);\n" : "  colour = vec4(0.0, 0.0, 0.0, 1.0);\n";
      code += "  Finish(colour);\n}\n";
      return code;
    case WordKind::kGlow:
      // Added over the picture (mode 6): the glow texture on stage 0 at the
      // coordinates of the vertex kind, masked by map C on stage 1, times
      // the diffuse and object colour, faded by their alpha.
      code += (word & kVertexKind) == kVertexKind ? "  vec4 glow = Tex0(vec4(oT[0].xy / max(oT[0].w, 1e-6), 0.0, 1.0));\n"
                                                  : "  vec4 glow = Tex0(oT[0]);\n";
      if (word & kMapC) code += "  glow *= Tex1(oT[1]);\n";
      code += "  colour = vec4(glow.rgb * oD0.rgb * oD0.a, glow.a * oD0.a);\n  Finish(colour);\n}\n";
      return code;
    case WordKind::kWaterReflection:
      // What the water reflects: stage 0 times the colour, darkened by the
      // reflection's grey level (c7); nothing below the water's plane.
      code += "  if (oT[3].x < 0.0) discard;\n  colour = Tex0(oT[0]) * oD0;\n  colour.rgb *= uPc[7].rgb;\n";
      code += "  Finish(colour);\n}\n";
      return code;
    case WordKind::kWater: {
      // The water: the surface (stage 0) and its detail (stage 2) over what
      // lies below, the deep colour c6, or with feature 0x40 and a 2-D
      // texture on stage 1 the screen copy there, read at this pixel moved
      // by the wave normal times the screen constant c88; mixed toward the
      // reflection by a Fresnel term that starts at c6's alpha. The
      // reflection is the target on stage 3 read at this pixel moved by the
      // wave normal (feature 0x2), else stage 3's texture. c5 tints the
      // whole and gives the alpha; c7 adds a highlight of its alpha.
      code += R"(  vec3 n = normalize(oT[1].xyz);
  vec3 toEye = length(oD1.xyz) > 0.0 ? normalize(oD1.xyz) : vec3(0.0, 1.0, 0.0);
  vec2 screen = oT[3].xy / max(oT[3].w, 1e-6) * 0.5 + 0.5;
  vec4 surface = Tex0(oT[0]);
  vec4 detail = Tex2(vec4(oT[2].xy, 0.0, 1.0));
  vec3 below = uPc[6].rgb;
)";
      if ((word & kFlag40) && sampler2d(1))
        code += "  below = texture(s1, screen + n.xz * oT[2].zw).rgb;\n";
      if ((word & kFlag2) && sampler2d(3))
        code += "  vec3 reflected = texture(s3, screen + n.xz * 0.05).rgb;\n";
      else
        code += "  vec3 reflected = Tex3(oT[0]).rgb;\n";
      code += R"(  float facing = clamp(dot(n, toEye), 0.0, 1.0);
  float fresnel = uPc[6].a + (1.0 - uPc[6].a) * pow(1.0 - facing, 5.0);
  vec3 water = mix(below * surface.rgb * detail.rgb, reflected, fresnel);
  colour = vec4(water * uPc[5].rgb * oD0.rgb + uPc[7].rgb * uPc[7].a * detail.rgb, uPc[5].a * oD0.a);
  Finish(colour);
}
)";
      return code;
    }
    case WordKind::kMaterial: break;
  }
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
