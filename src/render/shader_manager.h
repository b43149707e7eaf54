#pragma once
// The shader manager: the one owner of the vertex-program table (487 slots),
// the pixel-definition table (134 slots) and the shaders that pair a vertex
// program with a pixel definition, kept in eight lists by shader type.
//
// A shader is named by its 32-bit feature-flag word; bits 28-31 are its type
// (the list that holds it) and bits 16-18 its light count. Type-0 shaders are
// kept sorted by (pixel slot, vertex slot), and a shader's list index feeds
// the sort keys of the materials that use it. Shaders are never removed.
//
// Storage: the shaders, the vertex entries that creators of their own
// programs allocate, and the lists live in the manager itself, outside the
// engine heap, so shaders made while a level runs survive the change of
// state. Look-ups of creators' programs compare program ids.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/graphics/graphics_device.h"
#include "render/scene_node.h"

using PixelDefinition = platform::PixelDefinition;

// One entry of the vertex-program table, or one that a creator of its own
// program allocates (AllocateVertexEntry).
struct VertexProgramEntry {
  static constexpr uint32_t kNotResident = 0xFFFFFFFFu;
  static constexpr uint32_t kEmptyRequirement = 0x10000u;
  uint32_t program_id = 0;  // 0: no program
  uint32_t instruction_count = 0;
  uint32_t load_address = kNotResident;  // the renderer's to manage
  uint32_t requirement_word = kEmptyRequirement;
  platform::ProgramDesc Desc() const { return {program_id, instruction_count, requirement_word}; }
};

// A vertex program paired with a pixel definition. Neither is owned.
class CShader : public VornUnknown {
 public:
  static constexpr uint32_t kDefaultFlags = 0x60000000u;
  static constexpr int32_t kNoVertexSlot = 488;
  static constexpr int32_t kNoPixelSlot = 135;

  // Writes `colour` into every constant of the pixel definition that the
  // definition routes register `reg` to: stage s's constant 0 when bits
  // 4s..4s+3 of the constant-0 mapping word equal `reg`, likewise constant 1,
  // and the two final-combiner constants by bits 0-3 and 4-7 of their mapping
  // word. A shader without a definition takes no colours.
  void SetPixelConstant(uint32_t reg, uint32_t colour);
  void ClearWord() { reserved_word = 0; }
  uint32_t Type() const { return flags >> 28; }
  uint32_t ProgramId() const { return vertex_entry ? vertex_entry->program_id : 0; }

  VertexProgramEntry* vertex_entry = nullptr;
  PixelDefinition* pixel_definition = nullptr;
  uint32_t reserved_word = 0;
  uint32_t flags = kDefaultFlags;
  int32_t list_index = 0;
  int32_t vertex_slot = kNoVertexSlot;
  int32_t pixel_slot = kNoPixelSlot;
};

// A colour of four floats 0..1 (red, green, blue, alpha) as 0xAARRGGBB, each
// channel times 255 with the fraction dropped.
uint32_t PackShaderColour(const float colour[4]);

class CShaderManager {
 public:
  static constexpr int kVertexSlots = 487;
  static constexpr int kPixelSlots = 134;
  static constexpr int kCustomVertexSlot = 486;
  static constexpr int kCustomPixelSlot = 133;
  static constexpr int kShaderTypes = 8;
  static constexpr uint32_t kOnDemandFlags = 0x60000000u;
  // Lists grow to the needed count rounded up to this many entries; their
  // count is a signed 16-bit number.
  static constexpr int kListGrowth = 128;
  static constexpr int kMaxListCount = 32640;

  // The program's manager, built on the first call.
  static CShaderManager& Get();

  // Empty tables (every vertex entry {no program, 0, not resident, 0x10000},
  // every definition 0) and eight empty lists. Tests build their own.
  CShaderManager();
  CShaderManager(const CShaderManager&) = delete;
  CShaderManager& operator=(const CShaderManager&) = delete;

  // Fills both tables and creates the pre-created shaders, once; a second
  // call does nothing.
  void Init();
  bool Initialised() const { return initialised_; }
  void FillVertexProgramTable();
  void FillPixelDefinitionTable();
  // Creates the table shaders that effects and the level render otherwise
  // make on demand while a level runs: (6, 14) and (9, 15), type 6.
  void PrecreateOnDemandShaders();

  // A new shader holding the five values, with one reference. Shaders of
  // types 0 to 6 take the renderer's ambient colour into register 0. Null
  // when its type's list is full.
  CShader* CreateShader(uint32_t flags, int32_t vertex_slot, int32_t pixel_slot, VertexProgramEntry* entry,
                        PixelDefinition* definition);
  // CreateShader with the table entries of the two slots; a slot outside
  // the tables is refused (null) and logged.
  CShader* CreateTableShader(int32_t vertex_slot, int32_t pixel_slot, uint32_t flags);
  // A vertex entry for a creator's own program, kept by the manager for the
  // rest of the run.
  VertexProgramEntry* AllocateVertexEntry(const VertexProgramEntry& entry);

  // The first shader of the flag word's type list whose flag word equals it.
  CShader* FindShaderByFlags(uint32_t flags) const;
  // The first shader, lists 0 to 7 in turn, with both slots equal.
  CShader* FindShader(int32_t vertex_slot, int32_t pixel_slot) const;
  CShader* FindShaderByPixelDefinition(int32_t vertex_slot, const PixelDefinition* definition) const;
  CShader* FindCustomShader(uint32_t program_id, const PixelDefinition* definition) const;
  CShader* FindCustomShaderByPixelSlot(uint32_t program_id, int32_t pixel_slot) const;

  // SetPixelConstant on every shader of types 0 to 6, in list order.
  void SetPixelConstantAll(uint32_t reg, uint32_t colour);

  // Table entries (null for a slot outside the table).
  VertexProgramEntry* VertexEntry(int32_t slot);
  PixelDefinition* PixelDefinitionAt(int32_t slot);
  int16_t ListCount(int type) const;
  int16_t ListCapacity(int type) const;
  CShader* ListAt(int type, int index) const;
  // Filled slots of the two tables.
  int VertexProgramCount() const;
  int PixelDefinitionCount() const;
  // "446 vertex programs, 120 pixel definitions, 1144 shaders
  // (886/107/26/117/5/3)": programs, definitions, then the shaders in all
  // lists and the counts of lists 0 to 5.
  std::string Summary() const;

 private:
  struct ShaderList {
    std::vector<CShader*> items;
    int16_t capacity = 0;
  };
  bool Grow(ShaderList& list);
  template <typename Match>
  CShader* FindFirst(Match match) const;

  std::array<VertexProgramEntry, kVertexSlots> vertex_table_;
  std::array<PixelDefinition, kPixelSlots> pixel_table_;
  std::array<ShaderList, kShaderTypes> lists_;
  std::deque<CShader> shaders_;
  std::deque<VertexProgramEntry> own_entries_;
  bool initialised_ = false;
};
