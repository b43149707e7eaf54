#pragma once
// The sky's GLSL bodies in the program library (gl_shader_source.cpp): the
// dome with its atmospheric scattering, the six scattering programs of the
// distant scenery, the planet, the flat cloud layer, the particle storm and
// the shell volumes.
#include <cstdint>
#include <string>

namespace platform {

// What the sky's vertex programs share (the inputs' storage, the
// scattering model, the flash lights), put between the prelude and the
// program's body; for a scattering program also the switches of its
// variant. Empty for the other programs.
std::string GlSkyVertexCommon(uint32_t program_id);

extern const char kGlSkyDomeVertex[];
// The six scattering programs' one body (their variants switched by
// GlSkyVertexCommon).
extern const char kGlSkyScatterVertex[];
// The planet's and the shell volumes'.
extern const char kGlPlanetVertex[];
extern const char kGlPlanetPixel[];
extern const char kGlFlatLayerVertex[];
extern const char kGlFlatLayerPixel[];
extern const char kGlStormVertex[];
extern const char kGlStormPixel[];
extern const char kGlShellVolumePixel[];

// How a library program's inputs are stored, told to it per draw in
// `uPackedInputs`.
enum GlPackedInputs : int32_t {
  kGlPackedPositionInput = 1,  // 16-bit positions, read normalised
  kGlByteNormalInput = 2,      // normals in bytes, read normalised
};

}  // namespace platform
