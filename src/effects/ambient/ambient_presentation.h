#pragma once
// What the ambient animals, insects and debris share: the viewer they appear
// and vanish about, their random draws, their packed colours and the sprite
// material of a texture. They are presentation only, so every draw comes
// from the particles' generator, never a logic one.
#include <cstdint>

#include "core/math/math_types.h"

class CMaterial;

// A fresh r in [0, 1) and a fresh 32-bit number of the particles' generator.
float AmbientRandom();
uint32_t AmbientRandomU32();
// The viewer: the camera being drawn with, else the main camera; its
// position and unit view direction. False when there is no camera.
bool AmbientViewer(Vector3* position, Vector3* forward);
// 0xAARRGGBB of four values, each clamped to 0..1 (not a number: 0) and
// scaled by 255.
uint32_t PackAmbientColour(float a, float r, float g, float b);
// The name hash of the untextured stand-in for a texture: " tumble weed
// material" hashed on from the texture's name hash.
uint32_t AmbientFallbackMaterialHash(uint32_t texture_hash);
// A material drawing the texture of `texture_hash` (kind 180, 10, 1, 0,
// named `textured_name`) when the renderer has it, else an untextured one
// (kind 240) named by AmbientFallbackMaterialHash. Null without a renderer.
// The caller holds the reference.
CMaterial* CreateAmbientSpriteMaterial(uint32_t texture_hash, const char* textured_name);
