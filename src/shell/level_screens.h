#pragma once
// The rules of the in-level screens that the handlers apply, as plain
// functions of their inputs.
#include <cstddef>
#include <cstdint>

// Movie paths hold at most 63 characters.
inline constexpr size_t kMoviePathCapacity = 64;

// The path of a level's intro or ending movie: the data root, "Video\", the
// name and ".vid". False when the name is empty, holds anything but
// letters, digits, '_' and '-', or the path does not fit.
bool LevelMoviePath(const char* name, char* out, size_t capacity);

// The pause menu's choice for saving a replay: 6 without room for it, 2
// with the list full (8 replays), else 3.
uint32_t PauseReplayChoice(bool space, uint32_t replays);

// The result of a map screen (85 radar, 86 spawn map): 2 once the map is
// closed, 3 when it shows in the other screen's mode, else 0.
uint32_t MapScreenResult(uint32_t screen, bool map_open, uint32_t mode);
