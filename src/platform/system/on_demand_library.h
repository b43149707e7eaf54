#pragma once
// Libraries only some runs use (the window and OpenGL, the controllers' and
// audio output's libraries, movie and music decoding, signing) are not linked into the
// program: each of their functions the program calls is a small entry of our
// own that loads its library on the first call and then jumps straight to the
// library's function. A headless run thus never maps the libraries (and their
// own dependencies) it does not call into. The test and tool programs link
// the libraries as before; their calls from the game's code still pass
// through the same entries.
#include <string>
#include <vector>

namespace platform {

enum class OnDemandLibrary : int {
  kEgl,
  kOpenGl,
  kSdl2,
  kOpenAl,
  kAvFormat,
  kAvCodec,
  kAvUtil,
  kVorbisFile,
  kVorbisEnc,
  kVorbis,
  kOgg,
  kCount
};

// The library's file name as the loader looks it up ("libSDL2-2.0.so.0").
const char* OnDemandLibraryName(OnDemandLibrary library);

// Whether this process has loaded the library through its entries (or has it
// mapped already, linked in). Loads nothing.
bool OnDemandLibraryLoaded(OnDemandLibrary library);

// The names of the libraries loaded so far through the entries, in the order
// they were loaded.
std::vector<std::string> OnDemandLibrariesLoaded();

// Loads the library now if it is not yet loaded; false (and `error` says why)
// when the host does not have it. A call through an entry whose library
// cannot be loaded ends the program with that message, as a missing linked
// library would have at start.
bool LoadOnDemandLibrary(OnDemandLibrary library, std::string* error);

}  // namespace platform
