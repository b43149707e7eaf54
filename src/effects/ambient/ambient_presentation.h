#pragma once
// What the ambient animals and insects share: the viewer they appear and
// vanish about, and their random draws. They are presentation only, so
// every draw comes from the particles' generator, never a logic one.
#include <cstdint>

#include "core/math/math_types.h"

// A fresh r in [0, 1) and a fresh 32-bit number of the particles' generator.
float AmbientRandom();
uint32_t AmbientRandomU32();
// The viewer: the camera being drawn with, else the main camera; its
// position and unit view direction. False when there is no camera.
bool AmbientViewer(Vector3* position, Vector3* forward);
