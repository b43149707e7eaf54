/*
 * Turns the text form of particle templates into package records in two passes. The first parses
 * the lines into in-memory templates, with links kept as labels; the second, entered once periods
 * and links have been checked, writes the template array and then the stages through a
 * LevelPackageWriter. The writer is therefore untouched when the text is refused. The same
 * compiler serves a package under construction and a standalone image, which can then be
 * registered with the particle manager through its own relocation table.
 */
#include "content/particle_template_source.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "content/package_writer.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_template.h"
#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"

namespace {

struct StageSource {
  int32_t mode = 0;
  // The mode takes the first word of the record, so index i lies at byte 4 + 4 * i; the last value
  // is at 0x6C, just before the link at 0x70.
  float values[27] = {};  // duration 2, pad 1, colour 8, size 2, acceleration 6, velocity 6, factor 2
};

struct TemplateSource {
  std::string label;
  uint32_t id = 0;
  int line = 0;
  float fields[45] = {};  // the 180-byte record as 45 words (floats or integers)
  // A slot marked in `isWord` is written from here as an integer, and the others from `fields` as
  // floats.
  uint32_t words[45] = {};
  bool isWord[45] = {};
  std::string next, child;
  // Links are resolved after the whole text is read, so they may name a template further down; the
  // line is kept for the message if none matches.
  int nextLine = 0, childLine = 0;
  std::vector<StageSource> stages;
};

void SetFloats(TemplateSource& t, uint32_t offset, const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i) t.fields[offset / 4 + i] = v[i];
}
void SetWord(TemplateSource& t, uint32_t offset, uint32_t value) {
  t.words[offset / 4] = value;
  t.isWord[offset / 4] = true;
}

// Takes exactly `n` finite numbers and nothing after them. `1.5x`, `inf` and a trailing remark as
// in `size 1 2 # big` make it return false.
bool ReadNumbers(std::istringstream& in, size_t n, std::vector<float>* out) {
  out->clear();
  for (size_t i = 0; i < n; ++i) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !std::isfinite(value)) return false;
    out->push_back(value);
  }
  std::string extra;
  return !(in >> extra);
}

}  // namespace

bool CompileParticleTemplates(const std::string& text, const std::string& fileName,
                              LevelPackageWriter& writer, std::string* error) {
  std::vector<TemplateSource> templates;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](int at, const std::string& why) {
    *error = fileName + ":" + std::to_string(at) + ": " + why;
    return false;
  };
  // Template keys with their float count and record offset.
  static const std::map<std::string, std::pair<size_t, uint32_t>> kTemplateFloats = {
      {"count", {2, 0x04}},  {"period", {1, 0x0C}},    {"duration", {1, 0x14}}, {"delay", {1, 0x18}},
      {"size", {2, 0x1C}},   {"angle", {2, 0x24}},     {"spin", {2, 0x2C}},     {"speed", {2, 0x34}},
      {"offset", {6, 0x3C}}, {"direction", {6, 0x54}}, {"colour", {8, 0x78}}};
  static const std::map<std::string, std::pair<size_t, uint32_t>> kStageFloats = {
      {"duration", {2, 0x04}},     {"colour", {8, 0x10}},   {"size", {2, 0x30}},
      {"acceleration", {6, 0x38}}, {"velocity", {6, 0x50}}, {"factor", {2, 0x68}}};
  bool inStage = false;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string key;
    if (!(in >> key) || key[0] == '#') continue;
    std::vector<float> v;
    if (key == "template") {
      TemplateSource t;
      if (!(in >> t.label)) return fail(number, "template without a label");
      t.id = CrcString(0, t.label.c_str());
      t.line = number;
      SetWord(t, 0xA4, 1);
      templates.push_back(t);
      inStage = false;
      continue;
    }
    if (templates.empty()) return fail(number, "'" + key + "' before any template");
    TemplateSource& t = templates.back();
    if (key == "stage") {
      t.stages.emplace_back();
      inStage = true;
      continue;
    }
    if (inStage) {
      StageSource& s = t.stages.back();
      if (key == "mode") {
        if (!ReadNumbers(in, 1, &v)) return fail(number, "mode wants one number");
        s.mode = static_cast<int32_t>(v[0]);
        continue;
      }
      // Keys such as size and colour exist for both stage and template, and an open stage takes
      // them. After `stage`, `size 1 0` sets the stage; once `blend 1` has closed it, the same
      // line sets the template.
      auto found = kStageFloats.find(key);
      if (found != kStageFloats.end()) {
        if (!ReadNumbers(in, found->second.first, &v))
          return fail(number, key + " wants " + std::to_string(found->second.first) + " numbers");
        // Offsets in the table count from the start of the record, while `values` starts after the
        // mode: colour at 0x10 gives index (16 - 4) / 4 = 3.
        for (size_t i = 0; i < v.size(); ++i) s.values[(found->second.second - 4) / 4 + i] = v[i];
        continue;
      }
      // Anything else ends the stage and belongs to the template.
      inStage = false;
    }
    auto found = kTemplateFloats.find(key);
    if (found != kTemplateFloats.end()) {
      if (!ReadNumbers(in, found->second.first, &v))
        return fail(number, key + " wants " + std::to_string(found->second.first) + " numbers");
      if (key == "period" && !(v[0] > 0.0f)) return fail(number, "the period must be above 0");
      SetFloats(t, found->second.second, v);
    } else if (key == "id") {
      std::string name;
      if (!(in >> name)) return fail(number, "id wants a name");
      t.id = CrcString(0, name.c_str());
    } else if (key == "orientation" || key == "blend") {
      if (!ReadNumbers(in, 1, &v)) return fail(number, key + " wants one number");
      // Stored as an integer, so `blend 1` writes the word 1 and not the bits of 1.0f.
      SetWord(t, key == "blend" ? 0x70 : 0x6C, static_cast<uint32_t>(v[0]));
    } else if (key == "texture" || key == "model") {
      std::string name;
      if (!(in >> name)) return fail(number, key + " wants a name");
      SetWord(t, 0xA0, CrcString(0, name.c_str()));
      SetWord(t, 0xA4, key == "texture" ? 1u : 0u);
    } else if (key == "heat") {
      SetWord(t, 0xA0, kHeatTextureHash);
      SetWord(t, 0xA4, 1);
    } else if (key == "unbound") {
      // Clears a hash set by an earlier line and leaves the word at 0xA4 as it was.
      SetWord(t, 0xA0, 0);
    } else if (key == "next" || key == "child") {
      std::string label;
      if (!(in >> label)) return fail(number, key + " wants a label");
      (key == "next" ? t.next : t.child) = label;
      (key == "next" ? t.nextLine : t.childLine) = number;
    } else {
      return fail(number, "unknown instruction '" + key + "'");
    }
  }
  // The check at the period line cannot see a template that has no such line; its period is still
  // 0 and is caught here.
  for (const TemplateSource& t : templates) {
    if (!(t.fields[0x0C / 4] > 0.0f)) return fail(t.line, "template " + t.label + " has no period above 0");
  }
  // The records: the template array, then each template's stages.
  std::map<std::string, size_t> byLabel;
  // emplace keeps the first entry, so with a repeated label the links go to the first template of
  // that name, though the later one is written too.
  for (size_t i = 0; i < templates.size(); ++i) byLabel.emplace(templates[i].label, i);
  for (const TemplateSource& t : templates) {
    if (!t.next.empty() && byLabel.count(t.next) == 0)
      return fail(t.nextLine, "no template '" + t.next + "'");
    if (!t.child.empty() && byLabel.count(t.child) == 0)
      return fail(t.childLine, "no template '" + t.child + "'");
  }
  if (templates.empty()) return true;
  // The array is reserved as one run, so the place of a template follows from its index and a link
  // can point at a record not written yet.
  const uint32_t base = writer.AddSection(24, static_cast<int32_t>(templates.size()), kParticleTemplateSize);
  for (size_t i = 0; i < templates.size(); ++i) {
    const TemplateSource& t = templates[i];
    const uint32_t at = base + static_cast<uint32_t>(i) * kParticleTemplateSize;
    // The loop stops before the three links at 0xA8, 0xAC and 0xB0, which stay zero unless set
    // below. Word 0 is then overwritten with the id.
    for (uint32_t w = 0; w < 0xA8 / 4; ++w) {
      if (t.isWord[w]) {
        writer.PutU32(at + 4 * w, t.words[w]);
      } else {
        writer.PutF32(at + 4 * w, t.fields[w]);
      }
    }
    writer.PutU32(at, t.id);
    if (!t.next.empty())
      writer.PutPointer(at + 0xA8, base + static_cast<uint32_t>(byLabel[t.next]) * kParticleTemplateSize);
    if (!t.child.empty())
      writer.PutPointer(at + 0xAC, base + static_cast<uint32_t>(byLabel[t.child]) * kParticleTemplateSize);
    // Stages form a linked list: the head is at 0xB0 of the template, and the link of a stage is
    // at its 0x70. The last link keeps the zero from Allocate.
    uint32_t previousLink = at + 0xB0;
    for (const StageSource& s : t.stages) {
      const uint32_t stage = writer.Allocate(kParticleStageSize);
      writer.PutU32(stage, static_cast<uint32_t>(s.mode));
      for (uint32_t w = 0; w < 27; ++w) writer.PutF32(stage + 4 + 4 * w, s.values[w]);
      writer.PutPointer(previousLink, stage);
      previousLink = stage + 0x70;
    }
  }
  return true;
}

bool AddSampleParticleTemplates(LevelPackageWriter& writer, const std::filesystem::path& effectsFolder,
                                std::string* error) {
  const std::filesystem::path path = effectsFolder / "particles.txt";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read " + path.string();
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  return CompileParticleTemplates(text.str(), path.string(), writer, error);
}

bool CompileParticleTemplateImage(const std::string& text, const std::string& fileName,
                                  CompiledParticleTemplates* out, std::string* error) {
  LevelPackageWriter writer;
  if (!CompileParticleTemplates(text, fileName, writer, error)) return false;
  // An uncompressed build places the image right after the header sector, which the copy below
  // depends on. BuiltHeader is filled by Build, so it must be read after this call.
  const std::vector<uint8_t> file = writer.Build(false);
  const LevelPackageHeader& header = writer.BuiltHeader();
  out->image.assign(file.begin() + kPackageSectorSize,
                    file.begin() + kPackageSectorSize + header.ImageSize());
  out->section = header.SectionOffset(package_section::kEffectTemplates);
  out->count = header.SectionCount(package_section::kEffectTemplates);
  out->relocationTable = header.RelocationTable();
  out->relocationCount = header.RelocationCount();
  return true;
}

bool RegisterCompiledParticleTemplates(CompiledParticleTemplates& compiled, const char* name) {
  PackageImage image;
  image.Attach(compiled.image.data(), static_cast<uint32_t>(compiled.image.size()));
  std::string error;
  // A table that does not load stops here, before the manager is given the section; the reason
  // stays in the local string and the caller gets just false.
  if (!image.LoadRelocations(compiled.relocationTable, compiled.relocationCount, &error)) return false;
  CParticleEffectManager::Get().RegisterTemplates(image, compiled.section, compiled.count, name);
  return true;
}
