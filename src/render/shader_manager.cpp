/*
 * Creates shaders, files them in lists by type and finds them again by flags, slots, program or
 * definition. A shader holds plain pointers to its vertex entry and pixel definition, so a colour
 * written through one shader also shows in others that share the definition. The shaders live in a
 * deque that grows at its end and the tables are fixed arrays, so addresses handed out stay valid
 * for the manager's life. The type-0 list is kept sorted while the others keep creation order, and
 * a shader's list index follows its place in its list.
 */
#include "render/shader_manager.h"

#include <cmath>
#include <cstdio>

#include "core/debug/log.h"
#include "render/renderer.h"

namespace {

uint32_t ColourByte(float value) {
  const float scaled = value * 255.0f;
  // Written as a negated test so that NaN also gives 0. In between, the fraction is dropped: 0.5
  // gives 127.5 and so 127.
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);
}

}  // namespace

uint32_t PackShaderColour(const float colour[4]) {
  // The input order is red, green, blue, alpha, but alpha goes into the top byte: {1, 0.5, 0, 1}
  // packs to 0xFFFF7F00.
  return ColourByte(colour[3]) << 24 | ColourByte(colour[0]) << 16 | ColourByte(colour[1]) << 8 |
         ColourByte(colour[2]);
}

void CShader::SetPixelConstant(uint32_t reg, uint32_t colour) {
  if (!pixel_definition) return;
  uint32_t* words = pixel_definition->words;
  const uint32_t map0 = words[PixelDefinition::kConstant0Map];
  const uint32_t map1 = words[PixelDefinition::kConstant1Map];
  // With a constant-0 map of 0xFFFFFF20, register 0 reaches stage 0 and register 2 reaches stage
  // 1. The value 15 marks a stage that keeps its own constant, so reg must be below 15 or those
  // constants are overwritten.
  for (uint32_t stage = 0; stage < PixelDefinition::kStages; ++stage) {
    if (((map0 >> (4 * stage)) & 0xF) == reg) words[PixelDefinition::kStageConstant0 + stage] = colour;
    if (((map1 >> (4 * stage)) & 0xF) == reg) words[PixelDefinition::kStageConstant1 + stage] = colour;
  }
  const uint32_t final_map = words[PixelDefinition::kFinalConstantMap];
  if ((final_map & 0xF) == reg) words[PixelDefinition::kFinalConstant0] = colour;
  if (((final_map >> 4) & 0xF) == reg) words[PixelDefinition::kFinalConstant1] = colour;
}

CShaderManager& CShaderManager::Get() {
  static CShaderManager manager;
  return manager;
}

CShaderManager::CShaderManager() = default;

// Makes room for one more entry but does not add it; the caller does. False means that the list is
// at its limit.
bool CShaderManager::Grow(ShaderList& list) {
  const int needed = static_cast<int>(list.items.size()) + 1;
  if (needed > kMaxListCount) return false;
  if (needed > list.capacity) {
    // Rounds up to a multiple of 128, so 129 entries give 256. The limit of 32640 is 255 times
    // 128, the largest multiple that fits the signed 16-bit capacity.
    const int capacity = (needed + kListGrowth - 1) / kListGrowth * kListGrowth;
    list.items.reserve(static_cast<size_t>(capacity));
    list.capacity = static_cast<int16_t>(capacity);
  }
  return true;
}

CShader* CShaderManager::CreateShader(uint32_t flags, int32_t vertex_slot, int32_t pixel_slot,
                                      VertexProgramEntry* entry, PixelDefinition* definition) {
  const uint32_t type = flags >> 28;
  ShaderList& list = lists_[type & 7];
  // Checked before the shader is stored, so a refused request leaves nothing behind.
  if (!Grow(list)) {
    LOG_ERROR(logcat::kRender, "shader 0x%08X not made: the list of type %u is full", flags, type);
    return nullptr;
  }
  // A deque does not move its elements when it grows at the end, so the pointers in the lists and
  // those held by callers stay valid.
  CShader& shader = shaders_.emplace_back();
  // The manager owns the storage: a release never deletes a shader.
  shader.SetInImage(true);
  shader.flags = flags;
  shader.vertex_slot = vertex_slot;
  shader.pixel_slot = pixel_slot;
  shader.vertex_entry = entry;
  shader.pixel_definition = definition;
  if (type < 7) {
    const CRenderer* renderer = GetRenderer();
    // Before the renderer exists the default ambient colour is used. The write goes into the
    // definition itself, which other shaders may share.
    const float* ambient = renderer ? renderer->AmbientColour() : CRenderer::kDefaultAmbientColour;
    shader.SetPixelConstant(0, PackShaderColour(ambient));
  }
  if (type == 0) {
    // Sorted by (pixel slot, vertex slot); a new shader goes before those
    // with the same pair.
    auto below = [&](const CShader* other) {
      return other->pixel_slot < pixel_slot ||
             (other->pixel_slot == pixel_slot && other->vertex_slot < vertex_slot);
    };
    // One insertion-sort step: an empty place is added at the end and moved down past every shader
    // that is not below the new one. With (pixel, vertex) pairs (1,5) and (2,3), a new (1,7) stops
    // at index 1 and (2,3) moves to 2.
    list.items.push_back(nullptr);
    size_t at = list.items.size() - 1;
    while (at > 0 && !below(list.items[at - 1])) {
      list.items[at] = list.items[at - 1];
      // Shaders that shift need their index updated too, so the index of a type-0 shader can
      // change with any later creation and should be read afresh.
      list.items[at]->list_index = static_cast<int32_t>(at);
      --at;
    }
    list.items[at] = &shader;
    shader.list_index = static_cast<int32_t>(at);
  } else {
    // Taken before the append, so it equals the new shader's position, which does not change
    // afterwards.
    shader.list_index = static_cast<int32_t>(list.items.size());
    list.items.push_back(&shader);
  }
  return &shader;
}

CShader* CShaderManager::CreateTableShader(int32_t vertex_slot, int32_t pixel_slot, uint32_t flags) {
  // The defaults for no slot, 488 and 135, also fall outside the tables and are refused here.
  if (vertex_slot < 0 || vertex_slot >= kVertexSlots || pixel_slot < 0 || pixel_slot >= kPixelSlots) {
    LOG_ERROR(logcat::kRender, "table shader 0x%08X refused: slots (%d, %d) are outside the tables", flags,
              vertex_slot, pixel_slot);
    return nullptr;
  }
  return CreateShader(flags, vertex_slot, pixel_slot, &vertex_table_[static_cast<size_t>(vertex_slot)],
                      &pixel_table_[static_cast<size_t>(pixel_slot)]);
}

VertexProgramEntry* CShaderManager::AllocateVertexEntry(const VertexProgramEntry& entry) {
  // Entries are also kept in a deque, so the returned address survives later allocations.
  return &own_entries_.emplace_back(entry);
}

template <typename Match>
CShader* CShaderManager::FindFirst(Match match) const {
  for (const ShaderList& list : lists_)
    for (CShader* shader : list.items)
      if (match(*shader)) return shader;
  return nullptr;
}

CShader* CShaderManager::FindShaderByFlags(uint32_t flags) const {
  for (CShader* shader : lists_[flags >> 28].items)
    if (shader->flags == flags) return shader;
  return nullptr;
}

CShader* CShaderManager::FindShader(int32_t vertex_slot, int32_t pixel_slot) const {
  // Among type-0 shaders with the same pair the newest is found first, because it is inserted
  // before the others; in the other lists the oldest is.
  return FindFirst(
      [&](const CShader& s) { return s.vertex_slot == vertex_slot && s.pixel_slot == pixel_slot; });
}

CShader* CShaderManager::FindShaderByPixelDefinition(int32_t vertex_slot,
                                                     const PixelDefinition* definition) const {
  return FindFirst(
      [&](const CShader& s) { return s.vertex_slot == vertex_slot && s.pixel_definition == definition; });
}

CShader* CShaderManager::FindCustomShader(uint32_t program_id, const PixelDefinition* definition) const {
  // The program is compared by id, so two separate vertex entries with the same program match,
  // while the definition must be the very same object. A shader without an entry counts as program
  // 0.
  return FindFirst(
      [&](const CShader& s) { return s.ProgramId() == program_id && s.pixel_definition == definition; });
}

CShader* CShaderManager::FindCustomShaderByPixelSlot(uint32_t program_id, int32_t pixel_slot) const {
  return FindFirst(
      [&](const CShader& s) { return s.ProgramId() == program_id && s.pixel_slot == pixel_slot; });
}

void CShaderManager::SetPixelConstantAll(uint32_t reg, uint32_t colour) {
  // Type 7 is left out, just as CreateShader gives it no ambient colour. A shared definition is
  // written once per shader, with the same result.
  for (int type = 0; type < 7; ++type)
    for (CShader* shader : lists_[static_cast<size_t>(type)].items) shader->SetPixelConstant(reg, colour);
}

VertexProgramEntry* CShaderManager::VertexEntry(int32_t slot) {
  return slot >= 0 && slot < kVertexSlots ? &vertex_table_[static_cast<size_t>(slot)] : nullptr;
}

PixelDefinition* CShaderManager::PixelDefinitionAt(int32_t slot) {
  return slot >= 0 && slot < kPixelSlots ? &pixel_table_[static_cast<size_t>(slot)] : nullptr;
}

int16_t CShaderManager::ListCount(int type) const {
  // The count fits 16 bits because Grow refuses entries past 32640.
  return type >= 0 && type < kShaderTypes
             ? static_cast<int16_t>(lists_[static_cast<size_t>(type)].items.size())
             : 0;
}

int16_t CShaderManager::ListCapacity(int type) const {
  return type >= 0 && type < kShaderTypes ? lists_[static_cast<size_t>(type)].capacity : 0;
}

CShader* CShaderManager::ListAt(int type, int index) const {
  // A negative index must be refused before the cast below, which would turn it into a huge
  // unsigned number.
  if (type < 0 || type >= kShaderTypes || index < 0) return nullptr;
  const auto& items = lists_[static_cast<size_t>(type)].items;
  return static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : nullptr;
}

int CShaderManager::VertexProgramCount() const {
  int count = 0;
  // A program id of 0 marks an empty slot. Entries from AllocateVertexEntry lie outside the table
  // and are not counted.
  for (const VertexProgramEntry& e : vertex_table_) count += e.program_id != 0;
  return count;
}

int CShaderManager::PixelDefinitionCount() const {
  int count = 0;
  for (const PixelDefinition& d : pixel_table_) count += d.program_id != 0;
  return count;
}

std::string CShaderManager::Summary() const {
  int total = 0;
  // The total covers all eight lists but the text breaks down only types 0 to 5, so shaders of
  // types 6 and 7 make it larger than the sum of the printed counts.
  for (int type = 0; type < kShaderTypes; ++type) total += ListCount(type);
  char text[160];
  std::snprintf(text, sizeof text, "%d vertex programs, %d pixel definitions, %d shaders (%d/%d/%d/%d/%d/%d)",
                VertexProgramCount(), PixelDefinitionCount(), total, ListCount(0), ListCount(1), ListCount(2),
                ListCount(3), ListCount(4), ListCount(5));
  return text;
}
