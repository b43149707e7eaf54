#pragma once
// The sample data's movies, made from generated frames: lossless 640 x 480
// pictures (FFV1) whose luma shows the frame number as eight bars, and a
// tone per sound track (16-bit PCM), in a Matroska file written as ".vid".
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

// The movie's bytes; empty with `error` set when the encoder fails.
std::vector<uint8_t> EncodeSampleMovie(const SampleMovieLayout& movie, std::string* error);
// The luma of frame `frame` (from 1) at column x: bright in bar x / 80 when
// that bit of the frame number is set.
uint8_t SampleMovieLuma(uint32_t frame, uint32_t x);
// The front end's logo movies into the shell package ("NUR.vid",
// "Caldrith.vid").
bool AddSampleLogoMovies(LevelPackageWriter& writer, std::string* error);
// The movies read from the disc: "Video\Attract1.vid".
bool WriteSampleDiscMovies(const std::filesystem::path& out, std::string* error);
