// The shader manager's tables and its pre-created shaders: every shader that
// materials and the renderer look up by feature-flag word exists once Init
// has run.
#include "core/debug/log.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/shader_manager.h"
#include "render/shader_table_rows.h"

namespace {

using shader_tables::PixelRouting;

// The mapping words of a definition: 4 bits a stage naming the register a
// stage constant takes (15: none, the definition keeps its own value).
struct Routing {
  uint32_t constant0_map;
  uint32_t constant1_map;
  uint32_t final_map;
  uint32_t combiners;
};

Routing RoutingOf(PixelRouting routing) {
  switch (routing) {
    case PixelRouting::kAmbient:
      return {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFu, 1};
    case PixelRouting::kLit:
      return {0xFFFFFF20u, 0xFFFFFF3Fu, 0xFFu, 2};
    case PixelRouting::kLight:
      return {0xFFFFFFF4u, 0xFFFFFFFFu, 0xFFu, 1};
    case PixelRouting::kFixed:
      break;
  }
  return {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFu, 1};
}

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

}  // namespace

void CShaderManager::FillVertexProgramTable() {
  for (VertexProgramEntry& entry : vertex_table_) entry = VertexProgramEntry{};
  for (const shader_tables::VertexProgramRow& row : shader_tables::kVertexProgramRows) {
    VertexProgramEntry& entry = vertex_table_[row.slot];
    entry.program_id = shader_program::VertexTableProgram(row.slot);
    entry.instruction_count = row.instructions;
    entry.requirement_word = row.requirement;
  }
}

void CShaderManager::FillPixelDefinitionTable() {
  for (PixelDefinition& definition : pixel_table_) definition = PixelDefinition{};
  for (const shader_tables::PixelDefinitionRow& row : shader_tables::kPixelDefinitionRows) {
    PixelDefinition& definition = pixel_table_[row.slot];
    const Routing routing = RoutingOf(row.routing);
    definition.program_id = shader_program::PixelTableProgram(row.slot);
    definition.words[PixelDefinition::kCombinerCount] = routing.combiners;
    definition.words[PixelDefinition::kConstant0Map] = routing.constant0_map;
    definition.words[PixelDefinition::kConstant1Map] = routing.constant1_map;
    definition.words[PixelDefinition::kFinalConstantMap] = routing.final_map;
    if (row.routing == PixelRouting::kFixed)
      definition.words[PixelDefinition::kStageConstant0] = kOpaqueWhite;
  }
}

void CShaderManager::Init() {
  if (initialised_) return;
  initialised_ = true;
  FillVertexProgramTable();
  FillPixelDefinitionTable();
  // Pre-created shaders that name a vertex slot the table leaves empty get a
  // program of their own, kept with the manager.
  VertexProgramEntry* extra[kVertexSlots] = {};
  for (const shader_tables::VertexProgramRow& row : shader_tables::kExtraVertexProgramRows) {
    VertexProgramEntry entry;
    entry.program_id = shader_program::VertexExtraProgram(row.slot);
    entry.instruction_count = row.instructions;
    entry.requirement_word = row.requirement;
    extra[row.slot] = AllocateVertexEntry(entry);
  }
  for (const shader_tables::PrecreatedShader& row : shader_tables::kPrecreatedShaders) {
    if (VertexProgramEntry* own = extra[row.vertex_slot]) {
      CreateShader(row.flags, row.vertex_slot, row.pixel_slot, own, &pixel_table_[row.pixel_slot]);
    } else {
      CreateTableShader(row.vertex_slot, row.pixel_slot, row.flags);
    }
  }
  LOG_INFO(logcat::kRender, "shaders: %s", Summary().c_str());
}

void CShaderManager::PrecreateOnDemandShaders() {
  static constexpr int32_t kPairs[][2] = {{6, 14}, {9, 15}};
  for (const auto& pair : kPairs)
    if (!FindShader(pair[0], pair[1])) CreateTableShader(pair[0], pair[1], kOnDemandFlags);
}
