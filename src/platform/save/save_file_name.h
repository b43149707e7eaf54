#pragma once
// File names inside a save container. Names reach the container from player
// input (replay names) and from data files (campaign save names), so each is
// turned into one plain path component before it is appended to a container
// path: every byte outside a small safe set, every '%' and a leading '.'
// become "%XX" (two upper-case hex digits). Different names always give
// different components, and no name gives a separator, "..", a drive colon or
// a component that begins with '.' (those are kept for the storage layer's own
// files).
#include <string>
#include <string_view>

namespace platform {

// The path component that stores the file `name`. An empty name gives "".
std::string EncodeSaveFileName(std::string_view name);

}  // namespace platform
