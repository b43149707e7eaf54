#pragma once
// Golden images of the OpenGL backend: a frame matches its golden PNG when
// at most 0.1 % of its pixels have a channel more than 2 away from the
// golden's. A mismatch writes the actual, golden and difference images into
// the build tree and names them. Goldens are rewritten only by the build
// target "update_goldens" (GAME_UPDATE_GOLDENS=1), never in CI.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reads an 8-bit RGB or RGBA PNG as ARGB pixels (alpha 0xFF for RGB).
bool ReadPngFile(const std::string& path, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height,
                 std::string* error);

// A pixel is within `tolerance` of `expected` on red, green and blue.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 1);

// The golden's path for `name`.
std::string GoldenPath(const std::string& name);

// Device logs: the calls of a scene, one a line, with each resource handle
// "#N" and each fence "fence=N" renumbered by its first use ("#1", "#2", ...),
// and each offset into a resource ("buffer=#N offset=M") numbered by its first
// use with that resource ("offset=@1", "offset=@2", ...), so that what was
// made before the scene, and where the heap placed it, do not change the text.
std::string NumberHandlesByFirstUse(const std::vector<std::string>& lines);

// Compares a device log with the golden "name.log" under tests/render/goldens
// line by line; rewritten, like the images, only under GAME_UPDATE_GOLDENS=1.
::testing::AssertionResult MatchesGoldenLog(const std::string& name, const std::string& text);

// Compares `pixels` (ARGB, `width` x `height`; alpha ignored) with the golden
// "name.png".
::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint32_t>& pixels,
                                         uint32_t width, uint32_t height);

}  // namespace platform
