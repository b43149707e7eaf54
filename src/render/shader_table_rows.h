#pragma once
// The rows the shader manager fills its tables from and creates its
// pre-created shaders from (shader_table_rows.cpp).
#include <cstdint>

namespace shader_tables {

inline constexpr int kFilledVertexSlots = 446;
inline constexpr int kExtraVertexPrograms = 10;
inline constexpr int kFilledPixelSlots = 120;
inline constexpr int kPrecreatedShaderCount = 1144;

// A filled vertex-program slot.
struct VertexProgramRow {
  uint16_t slot;
  uint8_t instructions;
  uint32_t requirement;
};

// Which constant registers a pixel definition routes to its stages:
// kFixed none (its constants are its own), kAmbient c0 into stage 0,
// kLit c0 into stage 0 and the sun (c2 colour, c3 direction) into stage 1,
// kLight a light's colour (c4) into stage 0.
enum class PixelRouting : uint8_t { kFixed, kAmbient, kLit, kLight };

struct PixelDefinitionRow {
  uint8_t slot;
  PixelRouting routing;
};

struct PrecreatedShader {
  uint32_t flags;
  uint16_t vertex_slot;
  uint16_t pixel_slot;
};

extern const VertexProgramRow kVertexProgramRows[kFilledVertexSlots];
// Programs for the ten empty vertex slots that pre-created shaders name.
extern const VertexProgramRow kExtraVertexProgramRows[kExtraVertexPrograms];
extern const PixelDefinitionRow kPixelDefinitionRows[kFilledPixelSlots];
extern const PrecreatedShader kPrecreatedShaders[kPrecreatedShaderCount];

}  // namespace shader_tables
