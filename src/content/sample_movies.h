#pragma once
// The sample data's movies, made from generated frames: lossless 640 x 480
// pictures whose luma shows the frame number as eight bars, and a tone per
// sound track (16-bit PCM), in the game's own movie file written as ".vid".
// The same movie can be made as a Matroska file (FFV1 pictures) for the
// decoder of other movie formats.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

struct SampleMovieLayout {
  uint32_t frames = 8;
  uint32_t rate = 30;
  uint32_t tracks = 2;
  // The picture's tint: the two chroma values.
  uint8_t u = 128, v = 128;
};

// The movie as the game's own movie file; empty with `error` set when it
// cannot be made.
std::vector<uint8_t> WriteSampleMovieFile(const SampleMovieLayout& movie, std::string* error);
// The movie as a Matroska file through FFmpeg's encoders; empty with `error`
// set when the encoder fails.
std::vector<uint8_t> EncodeSampleMovie(const SampleMovieLayout& movie, std::string* error);
// The luma of frame `frame` (from 1) at column x: bright in bar x / 80 when
// that bit of the frame number is set.
uint8_t SampleMovieLuma(uint32_t frame, uint32_t x);
// The front end's logo movies into the shell package ("NUR.vid",
// "Caldrith.vid").
bool AddSampleLogoMovies(LevelPackageWriter& writer, std::string* error);
// The movies read from the disc: "Video\Attract1.vid" and the sample
// level's intro and ending.
bool WriteSampleDiscMovies(const std::filesystem::path& out, std::string* error);
