#pragma once
// The particles' GLSL bodies in the program library (gl_shader_source.cpp):
// the world-space vertex program of sprites and heat fans and the heat
// pass's pixel program.
namespace platform {

extern const char kGlParticleVertex[];
extern const char kGlParticleHeatPixel[];

}  // namespace platform
