#pragma once
// The front end's files at the top of a data root (the data tool and the
// tests use it): every file of the sources' "root" folder is copied as it
// stands (the walk's input script), and the two
// memory wave banks "ui-mem.xwb" and "shell-mem.xwb" are written with a
// known size of kSampleWaveBankBytes, beside the level's "ingame-mem.xwb".
#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr uint32_t kSampleWaveBankBytes = 4096;

bool BuildFrontEndDataRoot(const std::filesystem::path& source, const std::filesystem::path& out,
                           std::string* error);
