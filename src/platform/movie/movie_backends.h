#pragma once
// The decoders behind OpenMovieDecoder.
#include <memory>
#include <string>

#include "platform/movie/movie_decoder.h"

namespace platform {
// The game's own movie files (movie_file_format.h).
std::unique_ptr<IMovieDecoder> OpenMovieFile(std::unique_ptr<IMovieSource> source, std::string* error);
// Other movie files, through FFmpeg's libraries (loaded on first use).
std::unique_ptr<IMovieDecoder> OpenFFmpegMovie(std::unique_ptr<IMovieSource> source, std::string* error);
// The source holds one line: "synthetic WIDTH HEIGHT FRAMES RATE DIVISOR
// TRACKS"; every frame's luma holds its frame number, the chroma planes 128.
std::unique_ptr<IMovieDecoder> OpenSyntheticMovie(std::unique_ptr<IMovieSource> source, std::string* error);
}  // namespace platform
