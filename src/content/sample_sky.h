#pragma once
// The sky file of a sample package: "level.sky" among the loading files,
// made from the package folder's "sky.txt" (nothing without it) by the
// game's sky writers and checked by reading it back.
#include <filesystem>
#include <string>

class LevelPackageWriter;

bool AddSampleSky(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error);
