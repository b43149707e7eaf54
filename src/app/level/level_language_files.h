#pragma once
// The language step of level loading, run by the "Game" state's Enter once
// the level package is mounted: the package's own set-up (textures, objects,
// animation sets, physics data), the language's fonts, the package's sound
// banks and templates, its text-key table with the language's texts, the
// movie subtitles and the voice-over texts of the chosen language; then the
// side files of every language are cut out of the package's loading
// directory, so that only the loaded copies take memory.

// Runs the step on the mounted level package.
void LoadLevelLanguageFiles();
