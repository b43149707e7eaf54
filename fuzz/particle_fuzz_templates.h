#pragma once
// The particle templates that the particle fuzz targets and their seed
// maker (tools/make_fuzz_seeds.cpp) register, so that the seeds' template
// ids and chains are the ones the targets know.
#include <string>

#include "content/particle_template_source.h"

inline const char* ParticleFuzzTemplateSource() {
  return "template campfire\n count 20 0\n period 0.1\n duration 1000\n size 0.5 0.2\n speed 1 0.5\n"
         " direction -1 1 -1 2 0 2\n next smoke\n stage\n  mode 1\n  duration 0.5 0.2\n"
         "  acceleration 0 -2 0 0 1 0\n"
         "template smoke\n count 10 0\n period 0.3\n duration 1000\n size 1 0\n stage\n  mode 3\n"
         "  duration 1 0\n  factor 0.5 0\n"
         "template smoke_grenade\n count 24 0\n period 0.25\n duration 20\n size 1.5 0.5\n speed 0.8 0.6\n"
         " direction -1 0.3 -1 2 0.4 2\n stage\n  mode 2\n  duration 2 1\n  size 3 1\n"
         "  velocity 0 0.2 0 0 0.1 0\n stage\n  duration 4 2\n  size 4 1\n"
         "template pair\n period 0.5\n next spark\n child spark\n stage\n  duration 1 0\n"
         "template spark\n period 0.2\n stage\n  duration 0.5 0\n";
}

inline CompiledParticleTemplates CompileParticleFuzzImage() {
  CompiledParticleTemplates compiled;
  std::string error;
  CompileParticleTemplateImage(ParticleFuzzTemplateSource(), "fuzz", &compiled, &error);
  return compiled;
}

inline void RegisterParticleFuzzTemplates() {
  CompiledParticleTemplates compiled = CompileParticleFuzzImage();
  RegisterCompiledParticleTemplates(compiled, "fuzz");
}
