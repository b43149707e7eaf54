#pragma once
// Each renderer of the run gets a number no other renderer is given, so that
// what was made against one renderer (materials, state blocks, textures on
// its device) can tell it from a later renderer at the same address.
#include <cstdint>

class CRenderer;

// The renderer's number while it exists; 0 for none (or one that is gone).
uint32_t RendererSerial(const CRenderer* renderer);

// Called by the renderer itself as it is made and as it goes.
void NoteRendererMade(const CRenderer* renderer);
void NoteRendererGone(const CRenderer* renderer);
