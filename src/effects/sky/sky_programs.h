#pragma once
// The sky's own shaders (dome, scattering, planet, flat layer, storm): a
// vertex program of ours, optionally with a pixel program of ours, made once
// through the shader manager and kept by it for the whole run (outside the
// engine heap).
#include <cstdint>

class CShader;

// The shader of the program pair, found again when it exists; `pixel_program`
// 0 pairs the vertex program with no pixel definition (the material's fixed
// state block combines the colours).
CShader* SkyProgramShader(uint32_t vertex_program, uint32_t instructions, uint32_t requirement_word,
                          uint32_t pixel_program);
