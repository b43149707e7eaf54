// Feeds arbitrary bytes to the movie decoder as an opened stream and decodes
// its first frames: a stream it refuses gives a reason, and a movie it opens
// stays within the size and frame bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/movie/movie_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto decoder = platform::OpenMovieDecoder(std::make_unique<platform::MemoryMovieSource>(data, size), &error);
  if (decoder == nullptr) {
    if (error.empty()) std::abort();
    return 0;
  }
  const platform::MovieInfo& info = decoder->Info();
  if (info.width == 0 || info.width > platform::kMovieMaxWidth || info.height == 0 ||
      info.height > platform::kMovieMaxHeight || info.frame_count == 0 || info.frame_count > platform::kMovieMaxFrames)
    std::abort();
  for (int frame = 0; frame < 3 && decoder->DecodeFrame(); ++frame) decoder->NextFrame();
  return 0;
}
