#pragma once
// The text form of particle templates that the data tool compiles into a
// level package's template section (section 24), one instruction a line
// ('#' starts a comment line, blank lines are skipped):
//
//   template LABEL        a new template record; its id is CrcString(LABEL)
//   id NAME               the id is CrcString(NAME) instead
//   count BASE RANGE      particles of a burst and base of the live limit
//   period SECONDS        between two particles (above 0)
//   duration SECONDS      emission duration
//   delay SECONDS         before the first emission
//   size BASE RANGE       angle BASE RANGE (turns)   spin BASE RANGE (turns/s)
//   speed BASE RANGE
//   offset X Y Z RX RY RZ       direction X Y Z RX RY RZ
//   colour R G B A RR RG RB RA  (0 to 255)
//   orientation N         4: quads in the effect's axes
//   blend N               0 normal, 1 additive, other: no material
//   texture NAME | model NAME | heat | unbound
//                         the renderer: quad, model, heat; unbound: hash 0
//   next LABEL            the next emitter of the effect
//   child LABEL           the emitter fed from this one's particles
//   stage                 a new stage of the current template, then:
//     mode N  duration BASE RANGE  colour R G B A RR RG RB RA  size BASE RANGE
//     acceleration X Y Z RX RY RZ  velocity X Y Z RX RY RZ  factor BASE RANGE
//
// A period not above 0, a link to a label that no template carries or an
// unknown instruction is refused, naming the file and the line.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

// Compiles the text and writes the records into the writer's image (the
// template array as section 24, the stages after it, every link listed in
// the relocation table). False with `error` set ("file:line: reason").
bool CompileParticleTemplates(const std::string& text, const std::string& fileName,
                              LevelPackageWriter& writer, std::string* error);

// A template section compiled into an image of its own (tests, fuzz seeds
// and benchmarks): the image, the section's offset and record count, and
// the relocation table's offset and word count.
struct CompiledParticleTemplates {
  std::vector<uint8_t> image;
  uint32_t section = 0;
  int32_t count = 0;
  uint32_t relocationTable = 0;
  int32_t relocationCount = 0;
};
bool CompileParticleTemplateImage(const std::string& text, const std::string& fileName,
                                  CompiledParticleTemplates* out, std::string* error);
// Registers a compiled section with the particle manager as package `name`;
// false when its relocation table does not load.
bool RegisterCompiledParticleTemplates(CompiledParticleTemplates& compiled, const char* name);

// The data tool's step: "effects/particles.txt" under the data root into a
// level package (nothing when the file is missing).
bool AddSampleParticleTemplates(LevelPackageWriter& writer, const std::filesystem::path& effectsFolder,
                                std::string* error);
