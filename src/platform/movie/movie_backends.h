#pragma once
// The decoders behind OpenMovieDecoder.
#include <memory>
#include <string>

#include "platform/movie/movie_decoder.h"

namespace platform {
std::unique_ptr<IMovieDecoder> OpenFFmpegMovie(std::unique_ptr<IMovieSource> source, std::string* error);
// The source holds one line: "synthetic WIDTH HEIGHT FRAMES RATE DIVISOR
// TRACKS"; every frame's luma holds its frame number, the chroma planes 128.
std::unique_ptr<IMovieDecoder> OpenSyntheticMovie(std::unique_ptr<IMovieSource> source, std::string* error);
}  // namespace platform
