#pragma once
// The light every level starts with before its own lights are read: the
// sun (the point its light comes toward, scaled; its direction is this made
// unit length), the sun's colour and the ambient colour. The level render
// sets them at level start; the data tool bakes light maps from the same sun.
inline constexpr float kLevelDefaultSun[3] = {353.59457f, -462.48938f, 336.75916f};
inline constexpr float kLevelDefaultSunColour[4] = {0.447454f, 0.4506f, 0.403287f, 1.0f};
inline constexpr float kLevelDefaultAmbient[4] = {0.09864f, 0.09864f, 0.09864f, 0.0f};
// The light a point takes from the open sky besides the ambient light, as
// the data tool bakes light maps: it keeps faces out of the sun from going
// black (the renderer's ambient colour lights the objects it draws).
inline constexpr float kLevelDefaultSkyLight = 0.12f;
