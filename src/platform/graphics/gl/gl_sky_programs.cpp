#include "platform/graphics/gl/gl_sky_programs.h"

#include "platform/graphics/shader_program_ids.h"

namespace platform {

namespace {

// What the sky's vertex programs share: the inputs' storage, the unpacking
// of 16-bit coordinate sets, the in-scattered light of the daylight model
// (the sky's constants K0 to K10 in c37 to c47) and the three flash lights
// (position and reach in c51 + 2k, colour in c52 + 2k).
const char kSkyVertexCommon[] = R"(
uniform int uPackedInputs;  // bit 0: 16-bit positions, read normalised; bit 1: normals in bytes

// A 16-bit coordinate set unpacked with the scale (.y) and offset (.z) of k;
// float sets as given.
vec4 Unpacked(int reg, vec4 raw, vec4 k) {
  if (((uShortInputs >> reg) & 1) != 0) return vec4(raw.xy * k.y + k.z, 0.0, 1.0);
  return raw;
}

// The scenery's position before its matrix: 16-bit positions scaled by the
// selector scale c59.x.
vec3 ModelPosition() { return (uPackedInputs & 1) != 0 ? v0.xyz * c[155].x : v0.xyz; }

// The normal turned by the staged matrix: byte normals unpacked as
// n x c84.w + c84.x.
vec3 WorldNormal() {
  vec3 n = (uPackedInputs & 2) != 0 ? v1.xyz * c[180].w + c[180].x : v1.xyz;
  vec3 turned = vec3(dot(n, c[0].xyz), dot(n, c[1].xyz), dot(n, c[2].xyz));
  float len = length(turned);
  return len > 0.0 ? turned / len : vec3(0.0);
}

// The light scattered in toward the camera (c82) along a path of view depth
// s to the world position p, with the sun travelling along c49:
// Fex = exp(-K6 s) taken as 2^(-K6 s log2 e); the Rayleigh phase c^2 + K9.x
// and the Mie phase K8.x (K8.y + K8.z c)^(-3/2) of c = v . (-L);
// Lin = (K4 Rayleigh + K5 Mie) (1 - Fex) K7 K10.y, times the sun colour K0
// and its intensity K0.w; held in 0 to 1 as every colour a vertex program
// hands on (a negative Rayleigh multiplier can make it negative, which
// would darken what it is added to).
vec3 InScatter(vec3 p, float s) {
  vec4 k0 = c[133];
  vec3 k4 = c[137].rgb, k5 = c[138].rgb, k6 = c[139].rgb, k7 = c[140].rgb;
  vec4 k8 = c[141], k9 = c[142], k10 = c[143];
  vec3 fex = exp2(-(k6 * s) * k9.y);
  vec3 to_camera = c[178].xyz - p;
  float len = length(to_camera);
  vec3 v = len > 0.0 ? to_camera / len : vec3(0.0);
  float cosine = dot(v, -c[145].xyz);
  float rayleigh = cosine * cosine + k9.x;
  float base = k8.y + k8.z * cosine;
  float mie = base > 0.0 ? k8.x * pow(base, -1.5) : 0.0;
  vec3 lin = (k4 * rayleigh + k5 * mie) * (1.0 - fex) * k7 * k10.y;
  return clamp(lin * k0.rgb * k0.w, 0.0, 1.0);
}

// The sky stands at the end of the sky's own far plane (the dome at the
// visibility range, the planet beyond it): its depth is held just inside
// the far plane, so the horizon is not cut away; the rest of the picture
// lies before it.
void KeepInsideFar() { gl_Position.z = min(gl_Position.z, gl_Position.w * 0.999999); }

// Flash light k's place relative to p in its reach, for the attenuation
// texture: (p - light) / reach, scaled and offset by c93.w; a light of no
// reach is out of the texture.
vec4 FlashCoordinate(vec3 p, int k) {
  vec4 light = c[147 + 2 * k];
  vec3 d = light.w > 0.0 ? (p - light.xyz) / light.w : vec3(2.0);
  return vec4(d * c[189].w + c[189].w, 1.0);
}

// The normal n at p lit by the three flash lights: the facing times the
// fall-off 1 - distance / reach, times the light's colour, summed.
vec3 FlashLit(vec3 p, vec3 n) {
  vec3 sum = vec3(0.0);
  for (int k = 0; k < 3; ++k) {
    vec4 light = c[147 + 2 * k];
    vec3 to_light = light.xyz - p;
    float d = length(to_light);
    if (!(light.w > 0.0) || !(d > 0.0)) continue;
    sum += max(0.0, dot(n, to_light / d)) * max(0.0, 1.0 - d / light.w) * c[148 + 2 * k].rgb;
  }
  return sum;
}
)";

}  // namespace

// The dome: its unit directions (16-bit, read normalised) through the
// staged matrix (scaled to the visibility range around the camera); the
// baked colour as diffuse and the in-scattered light as the secondary
// colour; the dome texture's coordinates unpacked with c63; the three flash
// lights' coordinates on sets 1 to 3.
extern const char kGlSkyDomeVertex[] = R"(
void main() {
  vec4 world = StagedWorld(v0.xyz);
  vec4 clip = EmitWorld(world);
  KeepInsideFar();
  oD0 = v2;
  oD1 = vec4(InScatter(world.xyz, clip.w), 0.0);
  oT[0] = Unpacked(6, v6, c[159]);
  oT[1] = FlashCoordinate(world.xyz, 0);
  oT[2] = FlashCoordinate(world.xyz, 1);
  oT[3] = FlashCoordinate(world.xyz, 2);
}
)";

// The distant scenery's scattering programs. Every one: the in-scattered
// light as the secondary colour, the linear fog s x c71.x + c71.y, set 0
// unpacked, set 1 the place on the screen (clip x and y times c95.xy plus
// c95.zw times w, divided by w per pixel). Blend modes 2 and 3 add the
// normal lit by the flash lights on set 2; the opaque mode-3 program reads
// the second coordinate set into set 1 instead of the screen place.
extern const char kGlSkyScatterVertex[] = R"(
void main() {
  vec4 world = StagedWorld(ModelPosition());
  vec4 clip = EmitWorld(world);
  oFog = clip.w * c[167].x + c[167].y;
  oD0 = v2;
  oD1 = vec4(InScatter(world.xyz, clip.w), 0.0);
  oT[0] = TexIn(6, v6);
  oT[1] = vec4(clip.xy * c[191].xy + c[191].zw * clip.w, 0.0, clip.w);
#if SKY_FLASH_LIT
  oT[2] = vec4(FlashLit(world.xyz, WorldNormal()), 1.0);
#else
  oT[2] = oT[0];
#endif
#if SKY_SECOND_SET
  oT[1] = TexIn(7, v7);
#endif
  oT[3] = oT[0];
}
)";

// The planet: the unit sphere through the staged matrix (placed and scaled
// toward the horizon), the stream's colour as diffuse, its two 16-bit
// coordinate sets on sets 0 and 1. The shell volumes' layers and fins are
// drawn by the same program: their white diffuse carries the layer's alpha,
// set 0 the quad's coordinates, set 1 the same with the noise depth.
extern const char kGlPlanetVertex[] = R"(
void main() {
  EmitWorld(StagedWorld(ModelPosition()));
  KeepInsideFar();
  oD0 = v2;
  oD1 = vec4(0.0);
  oT[0] = TexIn(6, v6);
  oT[1] = TexIn(7, v7);
  oT[2] = oT[0];
  oT[3] = oT[1];
}
)";

// The planet's colour: its texture (stage 0) times the diffuse, plus the
// glow of stage 1 weighted by the glow's alpha. A stage without a texture
// adds nothing: the planet without a texture is its diffuse, without a glow
// its texture alone.
extern const char kGlPlanetPixel[] = R"(
uniform sampler2D s1;
uniform int uBoundStages;  // bit s: a texture is bound to stage s
void main() {
  vec4 colour = ((uBoundStages & 1) != 0 ? Sample0() : vec4(1.0)) * oD0;
  if ((uBoundStages & 2) != 0) {
    vec4 glow = texture(s1, oT[1].xy * uTexScale[1].xy);
    colour.rgb += glow.rgb * glow.a;
  }
  Finish(colour);
}
)";

// The flat cloud layer: world positions (the grid already lies around the
// camera) through the staged matrix; the view-space position through the
// layers' texture matrices (c10 to c13 and c14 to c17, stored transposed)
// gives sets 0 and 1, world x and z over the tile size plus the scroll; set
// 2 is the fade, the view depth times c0.x plus c0.y (0 at the fade's near
// distance, 1 at its far one).
extern const char kGlFlatLayerVertex[] = R"(
void main() {
  vec4 world = StagedWorld(ModelPosition());
  vec4 clip = EmitWorld(world);
  vec4 q = vec4(dot(world, c[168]), dot(world, c[169]), dot(world, c[170]), 1.0);
  oD0 = v2;
  oD1 = vec4(0.0);
  oT[0] = vec4(dot(q, c[106]), dot(q, c[107]), dot(q, c[108]), dot(q, c[109]));
  oT[1] = vec4(dot(q, c[110]), dot(q, c[111]), dot(q, c[112]), dot(q, c[113]));
  oT[2] = vec4(clip.w * c[96].x + c[96].y);
  oT[3] = oT[0];
}
)";

// The two cloud layers: the second over the first by its alpha, their
// coverage combined, faded out toward the fade's far distance.
extern const char kGlFlatLayerPixel[] = R"(
uniform sampler2D s1;
void main() {
  vec4 first = Sample0();
  vec4 second = texture(s1, oT[1].xy * uTexScale[1].xy);
  vec3 rgb = mix(first.rgb, second.rgb, second.a);
  float coverage = first.a + second.a - first.a * second.a;
  Finish(vec4(rgb, coverage * (1.0 - clamp(oT[2].x, 0.0, 1.0))) * oD0);
}
)";

// The storm's screen quad: pre-transformed, the gradient weight in the
// diffuse alpha, sets 0 and 1 in screen texels, set 2 in noise repeats.
extern const char kGlStormVertex[] = R"(
void main() {
  EmitScreen(v0);
  PassInputs();
}
)";

// The storm's haze, step by step as its combiner draws it (every step's
// result held in -1 to 1): D is the depth surface on stage 0 read as its
// word depth24 << 8 | stencil, whose top byte is D's alpha; S the scene on
// stage 1 (a copy taken before the draw); N the noise volume on stage 2.
// 1. E = 4 (c0.rgb . (1 - D.a)) in all four channels;
// 2. E.rgb += c1.rgb, E.a += c1.b (the depth shift);
// 3. E.rgb -= c1.a N.rgb, E.a -= c1.a N.b (the density times the noise);
// 4. G = the gradient between c3 (bottom) and c2 (top) by the vertex alpha;
// 5. k = E.a in 0 to 1: k S + (1 - k) G, opaque.
// The haze is the storm's own colour: the level's fog does not touch it.
extern const char kGlStormPixel[] = R"(
uniform sampler2D s1;
uniform sampler3D s2;
void main() {
  float depth = texture(s0, oT[0].xy * uTexScale[0].xy).r;
  float far = float(DepthWord(depth) >> 16) / 255.0;
  vec4 e = clamp(vec4(4.0 * dot(uPc[0].rgb, vec3(1.0 - far))), -1.0, 1.0);
  e = clamp(e + vec4(uPc[1].rgb, uPc[1].b), -1.0, 1.0);
  vec4 noise = texture(s2, oT[2].xyz * uTexScale[2].xyz);
  e = clamp(e - uPc[1].a * noise.rgbb, -1.0, 1.0);
  vec3 gradient = mix(uPc[3].rgb, uPc[2].rgb, oD0.a);
  float k = clamp(e.a, 0.0, 1.0);
  vec3 scene = texture(s1, oT[1].xy * uTexScale[1].xy).rgb;
  vec4 colour = vec4(clamp(k * scene + (1.0 - k) * gradient, 0.0, 1.0), 1.0);
  fragColour = colour;
  fragFactor = colour;
}
)";

// The volume's texture (stage 0) times the layer's colour, its alpha thinned
// by the noise volume on stage 1 read at the layer's depth.
extern const char kGlShellVolumePixel[] = R"(
uniform sampler3D s1;
void main() {
  vec4 colour = Sample0() * oD0;
  colour.a *= texture(s1, oT[1].xyz * uTexScale[1].xyz).r;
  Finish(colour);
}
)";

std::string GlSkyVertexCommon(uint32_t program_id) {
  namespace ids = shader_program;
  if (program_id < ids::kSkyDomeVertexProgram || program_id > ids::kShellVolumeVertexProgram) return {};
  std::string code;
  if (program_id >= ids::kSkyScatterVertexProgramBase && program_id < ids::kSkyScatterVertexProgramBase + 6) {
    // Opaque then alpha, each for blend modes 0 or 1, 2 and 3: modes 2 and 3
    // light the normal; only the opaque mode-3 program reads the second set.
    const uint32_t variant = program_id - ids::kSkyScatterVertexProgramBase;
    const bool lit = variant % 3 != 0;
    const bool second = variant == 2;
    code += std::string("#define SKY_FLASH_LIT ") + (lit ? "1" : "0") + "\n";
    code += std::string("#define SKY_SECOND_SET ") + (second ? "1" : "0") + "\n";
  }
  return code + kSkyVertexCommon;
}

}  // namespace platform
