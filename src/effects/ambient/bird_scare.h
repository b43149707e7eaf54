#pragma once
// What shots tell the ambient birds: a frame's scare points are collected
// once a frame, and each impact and hit adds one.
#include <cstdint>

#include "core/math/math_types.h"

// The frame's collection of scare points (the environment frame update).
void CollectBirdScarers();
// A shot's effect point and a bullet's hit point scare birds near them.
void ScareBirdsAtImpact(const Vector3& point);
// An explosion scares the birds near it.
void ScareBirdsAtExplosion(const Vector3& point);
void ScareBirdsAtHit(const Vector3& point);
// What the birds were told: points since the last collection, in total.
uint32_t BirdScarePointsThisFrame();
uint32_t BirdScareCollections();
