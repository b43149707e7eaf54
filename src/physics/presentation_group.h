#pragma once
// Collision groups of bodies that are only seen (gore chunks). They come
// from a range of their own at the top of the group numbers, cycling within
// it, and not from the physics manager's group counter, which is game state
// and saved with the world: whether such bodies are made changes nothing the
// game keeps or saves. The game's counter starts near 1 and never reaches
// the range.
#include <cstdint>

inline constexpr uint16_t kFirstPresentationGroup = 0xF000;

// The next group of the range (after 0xFFFF the range starts again).
uint16_t TakePresentationGroup();
// The level's start: the range starts again from its first group.
void ResetPresentationGroups();
