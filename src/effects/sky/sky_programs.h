#pragma once
// The sky's own shaders (dome, scattering, planet, flat layer, storm): a
// vertex program of ours, optionally with a pixel program of ours, made once
// through the shader manager and kept by it for the whole run (outside the
// engine heap).
#include <cstdint>

class CMaterial;
class CRenderer;
class CShader;
class CTexture;
struct StatePair;

// The shader of the program pair, found again when it exists; `pixel_program`
// 0 pairs the vertex program with no pixel definition (the material's fixed
// state block combines the colours).
CShader* SkyProgramShader(uint32_t vertex_program, uint32_t instructions, uint32_t requirement_word,
                          uint32_t pixel_program);

// A sky material (description flags 0x1208: the kind whose shader its maker
// gives) named `name` over `count` textures, with the state block of the
// flags and render states on all eight passes and `shader` on its first
// row; one reference for the caller, null when none could be made.
CMaterial* MakeSkyMaterial(CRenderer& renderer, const char* name, CTexture* const* textures, int count,
                           uint8_t block_flags, const StatePair* render_states, CShader* shader);
