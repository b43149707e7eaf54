#pragma once
#include <cstdint>
#include <vector>

// The renderer's console commands:
//   Render.SaveTexture NAME FILE   writes the top level of the registered
//                                  texture NAME as a PNG file (a relative
//                                  path without "..").
//   Render.Fade ALPHA SECONDS [RRGGBB]
//                                  fades the screen to ALPHA (0 to 255)
//                                  over SECONDS, in the colour when given.
//   Render.Gamma HIGH              the gamma ramp's high level (as the
//                                  options screens set it).
void RegisterRenderConsoleCommands();

// The top level of a texture as ARGB rows, through a lock (and, for a
// swizzled texture, its staging copy). False when it cannot be read.
class CRenderSurface;
bool ReadSurfaceTopLevel(CRenderSurface& surface, std::vector<uint32_t>* argb, uint32_t* width, uint32_t* height);
