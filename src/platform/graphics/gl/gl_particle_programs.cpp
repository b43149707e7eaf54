#include "platform/graphics/gl/gl_particle_programs.h"

namespace platform {

// Sprites and heat fans: world positions through the staged matrix (load
// slots 0 to 2) and the view-projection (registers 75 to 78), fog on the
// view depth as the level's programs take it; diffuse v2, coordinate set 0
// in v6 (16-bit sprite coordinates or the heat pass's texels).
extern const char kGlParticleVertex[] = R"(
void main() {
  EmitWorld(StagedWorld(v0.xyz));
  oD0 = v2;
  oD1 = v3;
  oT[0] = TexIn(6, v6);
  oT[1] = oT[0];
  oT[2] = oT[0];
  oT[3] = oT[0];
}
)";

// The heat pass: the screen copy on stage 0 read where the fan's
// coordinates point, opaque.
extern const char kGlParticleHeatPixel[] = "void main() { Finish(vec4(Sample0().rgb, 1.0)); }\n";

}  // namespace platform
