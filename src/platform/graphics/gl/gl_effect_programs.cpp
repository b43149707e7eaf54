#include "platform/graphics/gl/gl_effect_programs.h"

namespace platform {

// The occluder pass: the occluder mesh or node through the staged matrix
// and the view-projection, in the object colour (the occluder colour; the
// pass writes depth only, its colour writes are locked off).
extern const char kGlOccluderVertex[] = R"(
void main() {
  EmitWorld(StagedWorld(v0.xyz));
  oD0 = c[182];
  oD1 = vec4(0.0);
  oT[0] = vec4(0.0);
  oT[1] = oT[0];
  oT[2] = oT[0];
  oT[3] = oT[0];
}
)";

// A blob shadow: the shared unit quad through the staged matrix (placed and
// scaled per disc) and the view-projection; its black diffuse times the
// object colour, whose alpha is the disc's opacity; coordinate set 0 holds
// the quad's 16-bit coordinates.
extern const char kGlBlobShadowVertex[] = R"(
void main() {
  EmitWorld(StagedWorld(v0.xyz));
  oD0 = v2 * c[182];
  oD1 = vec4(0.0);
  oT[0] = TexIn(6, v6);
  oT[1] = oT[0];
  oT[2] = oT[0];
  oT[3] = oT[0];
}
)";

// The heat shimmer's quads: pre-transformed, their depth in units of the
// 24-bit depth range (16,777,215 the far end); diffuse v2 and coordinate
// sets 0 to 2 (sets 1 and 2 of three values) pass through.
extern const char kGlHeatVertex[] = R"(
void main() {
  EmitScreen(vec4(v0.xy, v0.z / 16777215.0, v0.w));
  PassInputs();
}
)";

// The heat pattern, drawn into the 256 x 64 heat target: the scrolling
// pattern on stage 0 (set 0) half and half with what the target held (stage
// 1 at set 1, a copy taken before the draw), so the shimmer changes
// smoothly from frame to frame.
extern const char kGlHeatPatternPixel[] = R"(
uniform sampler2D s1;
void main() {
  vec4 before = texture(s1, oT[1].xy * uTexScale[1].xy);
  Finish(vec4(mix(before.rgb, Sample0().rgb, 0.5), 1.0));
}
)";

// The heat band on the screen: the heat target on stage 0 (set 0) gives a
// signed displacement t = 2 x texel - 1 in red and green; sets 1 and 2 turn
// it into the place to read in the blur copy on stage 2, in its texels:
// (set1 . (t, 1), set2 . (t, 1)), the screen position moved by the band's
// strength times the pattern.
extern const char kGlHeatScreenPixel[] = R"(
uniform sampler2D s2;
void main() {
  vec3 t = vec3(Sample0().rg * 2.0 - 1.0, 1.0);
  vec2 at = vec2(dot(oT[1].xyz, t), dot(oT[2].xyz, t));
  Finish(vec4(texture(s2, at / vec2(textureSize(s2, 0))).rgb, 1.0));
}
)";

// The depth fog: stage 0 is the depth surface read as colour, the word
// depth24 << 8 | stencil, whose top two bytes are the coordinates of the
// density table on stage 1 (d = 256 x + y); the fog colour takes the
// table's value as opacity.
extern const char kGlDepthFogPixel[] = R"(
uniform sampler2D s1;
void main() {
  uint word = DepthWord(texture(s0, oT[0].xy * uTexScale[0].xy).r);
  vec2 at = (vec2(float(word >> 16), float((word >> 8) & 255u)) + 0.5) / 256.0;
  Finish(vec4(oD0.rgb, oD0.a * texture(s1, at).a));
}
)";

// The bloom's down-sample and composite quads: pre-transformed positions
// scaled and moved by the screen transform in register 94
// (x c94.x + c94.z, y c94.y + c94.w); coordinate set 0 passes through.
extern const char kGlBloomVertex[] = R"(
void main() {
  EmitScreen(vec4(v0.x * c[190].x + c[190].z, v0.y * c[190].y + c[190].w, v0.z, v0.w));
  oD0 = vec4(1.0);
  oD1 = vec4(0.0);
  oT[0] = v6;
  oT[1] = v6;
  oT[2] = v6;
  oT[3] = v6;
}
)";

// The bloom's blur quad: as above, with coordinate set k moved by register
// k (the taps' offsets), k = 0 to 3.
extern const char kGlBloomBlurVertex[] = R"(
void main() {
  EmitScreen(vec4(v0.x * c[190].x + c[190].z, v0.y * c[190].y + c[190].w, v0.z, v0.w));
  oD0 = vec4(1.0);
  oD1 = vec4(0.0);
  oT[0] = v6 + c[96];
  oT[1] = v7 + c[97];
  oT[2] = v8 + c[98];
  oT[3] = v9 + c[99];
}
)";

// The down-sample: the back buffer on stage 0 as it is, colour and alpha.
extern const char kGlBloomDownsamplePixel[] = "void main() { Finish(Sample0()); }\n";

// One blur step: three taps of the work surface (stages 0 to 2, each at its
// own coordinates) weighted channel by channel by c4, c5 and c6 (57, 166
// and 36 of 255 in every channel). The surface read is a copy taken before
// the draw.
extern const char kGlBloomBlurPixel[] = R"(
uniform sampler2D s1;
uniform sampler2D s2;
void main() {
  vec4 sum = Sample0() * uPc[4] + texture(s1, oT[1].xy * uTexScale[1].xy) * uPc[5] +
             texture(s2, oT[2].xy * uTexScale[2].xy) * uPc[6];
  Finish(sum);
}
)";

// The composite: the blurred surface on stage 0, its alpha doubled.
extern const char kGlBloomCompositePixel[] = R"(
void main() {
  vec4 t = Sample0();
  Finish(vec4(t.rgb, min(t.a * 2.0, 1.0)));
}
)";

}  // namespace platform
