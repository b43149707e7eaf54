#pragma once
// What the level draw asks of the effects besides their managers: the
// level-of-detail update, the decals and the ageing of timed scene objects.
#include <cstdint>

// With 1 each level-of-detail object chooses its detail (setting or clearing
// the culled bit of its nodes); with 0 their bit 0x8 is cleared.
void UpdateLODObjects(int update);
// Draws the decals of the global decal set.
void DrawDecals();
// Ages the timed scene objects by the frame time.
void AgeTimedSceneObjects(float step_seconds);
