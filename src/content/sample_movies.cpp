/*
 * Makes short synthetic movies whose pictures and sound can be predicted from the frame number.
 * Two writers draw on the same bar pattern and tones: EncodeSampleMovie builds a Matroska file in
 * memory with FFmpeg, while WriteSampleMovieFile uses the platform's own movie format. The logo
 * and disc functions take the second path through a process-wide cache, then hand the bytes to the
 * package writer or save them under "Video". An empty byte vector means failure throughout, with
 * the reason in the error string, which must not be null.
 */
#include "content/sample_movies.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <numbers>

#include "content/package_writer.h"
#include "platform/movie/movie_file_format.h"

namespace {

// The width must stay a multiple of 8, or SampleMovieLuma's bars would not fill it evenly. Both
// sizes must stay even, because the colour planes are half as wide and half as high.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Each picture carries rate-divided whole samples: 22050 / 30 = 735. Frame rates that divide this
// number keep sound and picture equally long.
constexpr int kSampleRate = 22050;

// Frees what an encoding made, however far it got.
struct EncodeState {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  std::vector<AVCodecContext*> audio;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // FFmpeg's free calls accept a pointer to a null pointer, so an early return needs no record of
  // what was reached. Hand this struct on by reference only: a copy would free everything a second
  // time.
  ~EncodeState() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    for (AVCodecContext*& codec : audio) avcodec_free_context(&codec);
    avcodec_free_context(&video);
    if (format != nullptr) {
      // Still set only when encoding stopped before the finished buffer was taken out. Freeing the
      // format context does not release this memory stream, so it is closed here and its bytes
      // dropped.
      if (format->pb != nullptr) {
        uint8_t* buffer = nullptr;
        avio_close_dyn_buf(format->pb, &buffer);
        av_free(buffer);
      }
      avformat_free_context(format);
    }
  }
};

// Moves every packet the encoder has ready into the muxer. Wanting more input (EAGAIN) and being
// fully flushed (EOF) both count as success, so the same loop serves after each frame and at the
// end.
bool Drain(EncodeState& state, AVCodecContext* codec, AVStream* stream, std::string* error) {
  for (;;) {
    const int status = avcodec_receive_packet(codec, state.packet);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
    if (status < 0) {
      *error = "encoder failed";
      return false;
    }
    // The encoder stamps packets in its own units, while writing the header may have given the
    // stream others. Matroska counts milliseconds, so picture 1 at 1/30 second becomes 33. Without
    // this the timing would be wrong.
    av_packet_rescale_ts(state.packet, codec->time_base, stream->time_base);
    state.packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, ready for the next
    // receive.
    if (av_interleaved_write_frame(state.format, state.packet) < 0) {
      *error = "muxer failed";
      return false;
    }
  }
}

// Returns an opened encoder that the caller must free, or null with nothing left behind. Any id
// other than FFV1 is set up as mono 16-bit sound.
AVCodecContext* OpenEncoder(AVCodecID id, AVFormatContext* format, AVStream* stream,
                            const SampleMovieLayout& movie) {
  const AVCodec* codec = avcodec_find_encoder(id);
  if (codec == nullptr) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  if (context == nullptr) return nullptr;
  // Together with the muxer's bit-exact flag, this and the single thread keep the output
  // repeatable.
  context->flags |= AV_CODEC_FLAG_BITEXACT;
  context->thread_count = 1;
  if (id == AV_CODEC_ID_FFV1) {
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->time_base = AVRational{1, static_cast<int>(movie.rate)};
    context->framerate = AVRational{static_cast<int>(movie.rate), 1};
    stream->avg_frame_rate = context->framerate;
  } else {
    context->sample_fmt = AV_SAMPLE_FMT_S16;
    context->sample_rate = kSampleRate;
    av_channel_layout_default(&context->ch_layout, 1);
    context->time_base = AVRational{1, kSampleRate};
  }
  // Must be set before the encoder is opened, since that is when it decides whether its headers go
  // into the container or the packets.
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(context, codec, nullptr) < 0 ||
      avcodec_parameters_from_context(stream->codecpar, context) < 0) {
    avcodec_free_context(&context);
    return nullptr;
  }
  stream->time_base = context->time_base;
  return context;
}

// Sample i (from the movie's start) of track t's tone.
int16_t SampleMovieTone(uint32_t track, int64_t i) {
  // Track 0 sounds at 220 Hz and track 1 at 440 Hz, so tracks can be told apart. Because i runs on
  // from the movie's start, the wave continues without a jump between frames. The peak of 8000
  // stays well inside 16 bits.
  const double pitch = 220.0 * (track + 1);
  const double time = static_cast<double>(i) / kSampleRate;
  return static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * pitch * time)));
}

// The data root is built many times in a run of the tests: each movie is
// encoded once and its bytes kept.
const std::vector<uint8_t>& CachedSampleMovie(const SampleMovieLayout& movie, std::string* error) {
  static std::map<std::array<uint32_t, 5>, std::vector<uint8_t>> cache;
  static std::mutex lock;
  // Everything that affects the bytes must be part of this key; a layout field left out would make
  // different movies share one entry.
  const std::array<uint32_t, 5> key = {movie.frames, movie.rate, movie.tracks, movie.u, movie.v};
  // Held during the encoding too, so a second thread asking for the same movie waits and then
  // finds it.
  std::lock_guard<std::mutex> hold(lock);
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  std::vector<uint8_t> bytes = WriteSampleMovieFile(movie, error);
  // A failure is not stored, so the next call tries again.
  if (bytes.empty()) {
    static const std::vector<uint8_t> kNone;
    return kNone;
  }
  // The reference stays good for the rest of the run: map entries do not move when others are
  // added, and nothing is erased.
  return cache.emplace(key, std::move(bytes)).first->second;
}

}  // namespace

// Writes the frame number in binary as eight bars of 80 pixels, lowest bit on the left. Frame 5
// (binary 101) lights bars 0 and 2, that is x 0 to 79 and 160 to 239. The pattern repeats after
// 256 frames.
uint8_t SampleMovieLuma(uint32_t frame, uint32_t x) {
  const uint32_t bar = x / (kWidth / 8);
  return ((frame >> bar) & 1u) != 0 ? 200 : 40;
}

// The error string should come in empty, because some failures fill it only if Drain left it so.
// FFmpeg fixes the order: streams and encoders, header, frames, flush, trailer, and only then the
// bytes. The frame rate must not be zero.
std::vector<uint8_t> EncodeSampleMovie(const SampleMovieLayout& movie, std::string* error) {
  EncodeState state;
  if (avformat_alloc_output_context2(&state.format, nullptr, "matroska", nullptr) < 0 ||
      state.format == nullptr) {
    *error = "no Matroska muxer";
    return {};
  }
  state.format->flags |= AVFMT_FLAG_BITEXACT;
  AVStream* video_stream = avformat_new_stream(state.format, nullptr);
  if (video_stream == nullptr ||
      (state.video = OpenEncoder(AV_CODEC_ID_FFV1, state.format, video_stream, movie)) == nullptr) {
    *error = "no lossless picture encoder";
    return {};
  }
  // Borrowed pointers: the format context owns the streams, while the encoders beside them belong
  // to state.
  std::vector<AVStream*> audio_streams;
  for (uint32_t t = 0; t < movie.tracks; ++t) {
    AVStream* stream = avformat_new_stream(state.format, nullptr);
    AVCodecContext* codec =
        stream != nullptr ? OpenEncoder(AV_CODEC_ID_PCM_S16LE, state.format, stream, movie) : nullptr;
    if (codec == nullptr) {
      *error = "no PCM encoder";
      return {};
    }
    state.audio.push_back(codec);
    audio_streams.push_back(stream);
  }
  if (avio_open_dyn_buf(&state.format->pb) < 0 || avformat_write_header(state.format, nullptr) < 0) {
    *error = "muxer refused the header";
    return {};
  }
  state.frame = av_frame_alloc();
  state.packet = av_packet_alloc();
  if (state.frame == nullptr || state.packet == nullptr) {
    *error = "out of memory";
    return {};
  }
  const int samples_per_frame = kSampleRate / static_cast<int>(movie.rate);
  for (uint32_t n = 1; n <= movie.frames; ++n) {
    AVFrame* frame = state.frame;
    // Clears the fields along with the data, so format, size and time must be set again each
    // round. This also lets one frame object serve pictures and sound in turn.
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    if (av_frame_get_buffer(frame, 0) < 0) {
      *error = "out of memory";
      return {};
    }
    // Rows are placed by linesize, not by width, since FFmpeg may pad each row.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) frame->data[0][y * frame->linesize[0] + x] = SampleMovieLuma(n, x);
    for (int y = 0; y < kHeight / 2; ++y) {
      std::fill_n(frame->data[1] + y * frame->linesize[1], kWidth / 2, movie.u);
      std::fill_n(frame->data[2] + y * frame->linesize[2], kWidth / 2, movie.v);
    }
    // Times start at 0 although frames are numbered from 1 for the bar pattern.
    frame->pts = n - 1;
    if (avcodec_send_frame(state.video, frame) < 0 || !Drain(state, state.video, video_stream, error)) {
      if (error->empty()) *error = "encoder refused a frame";
      return {};
    }
    for (uint32_t t = 0; t < movie.tracks; ++t) {
      av_frame_unref(frame);
      frame->format = AV_SAMPLE_FMT_S16;
      frame->sample_rate = kSampleRate;
      frame->nb_samples = samples_per_frame;
      av_channel_layout_default(&frame->ch_layout, 1);
      if (av_frame_get_buffer(frame, 0) < 0) {
        *error = "out of memory";
        return {};
      }
      auto* samples = reinterpret_cast<int16_t*>(frame->data[0]);
      for (int i = 0; i < samples_per_frame; ++i)
        samples[i] = SampleMovieTone(t, static_cast<int64_t>(n - 1) * samples_per_frame + i);
      // Counted in samples, the sound encoder's time unit: at 30 frames a second the second block
      // starts at 735.
      frame->pts = static_cast<int64_t>(n - 1) * samples_per_frame;
      if (avcodec_send_frame(state.audio[t], frame) < 0 ||
          !Drain(state, state.audio[t], audio_streams[t], error)) {
        if (error->empty()) *error = "encoder refused the sound";
        return {};
      }
    }
  }
  // A null frame tells the encoder that no more will come; Drain then collects whatever it still
  // held back.
  avcodec_send_frame(state.video, nullptr);
  if (!Drain(state, state.video, video_stream, error)) return {};
  for (uint32_t t = 0; t < movie.tracks; ++t) {
    avcodec_send_frame(state.audio[t], nullptr);
    if (!Drain(state, state.audio[t], audio_streams[t], error)) return {};
  }
  if (av_write_trailer(state.format) < 0) {
    *error = "muxer refused the trailer";
    return {};
  }
  uint8_t* buffer = nullptr;
  // Closing frees the memory stream and hands over its bytes. The pointer is cleared next so that
  // the destructor does not close it again.
  const int size = avio_close_dyn_buf(state.format->pb, &buffer);
  state.format->pb = nullptr;
  std::vector<uint8_t> bytes(buffer, buffer + (size > 0 ? size : 0));
  av_free(buffer);
  return bytes;
}

// Produces the same pictures and tones as EncodeSampleMovie, but its planes are packed without row
// padding. The colour planes never change, so they are filled once, 320 by 240 each.
std::vector<uint8_t> WriteSampleMovieFile(const SampleMovieLayout& movie, std::string* error) {
  platform::MovieFileLayout layout;
  layout.width = kWidth;
  layout.height = kHeight;
  layout.frame_count = movie.frames;
  layout.frame_rate = movie.rate;
  layout.sound_rate = movie.tracks > 0 ? kSampleRate : 0;
  layout.track_channels.assign(movie.tracks, 1);
  platform::MovieFileWriter writer(layout);
  std::vector<uint8_t> luma(size_t{kWidth} * kHeight);
  const std::vector<uint8_t> u(size_t{kWidth / 2} * (kHeight / 2), movie.u), v(u.size(), movie.v);
  const int samples_per_frame = kSampleRate / static_cast<int>(movie.rate);
  std::vector<int16_t> samples(static_cast<size_t>(samples_per_frame));
  // Each frame's picture, then its sound in every track: the order a
  // player reads them in.
  for (uint32_t n = 1; n <= movie.frames; ++n) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) luma[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = SampleMovieLuma(n, x);
    if (!writer.AddPicture(luma.data(), u.data(), v.data())) {
      *error = "picture not compressed";
      return {};
    }
    for (uint32_t t = 0; t < movie.tracks; ++t) {
      for (int i = 0; i < samples_per_frame; ++i)
        samples[static_cast<size_t>(i)] = SampleMovieTone(t, static_cast<int64_t>(n - 1) * samples_per_frame + i);
      writer.AddSound(t, samples.data(), static_cast<uint32_t>(samples_per_frame));
    }
  }
  return writer.Bytes();
}

// Stops at the first logo that fails; one added before it stays in the writer.
bool AddSampleLogoMovies(LevelPackageWriter& writer, std::string* error) {
  const struct {
    const char* name;
    SampleMovieLayout movie;
  } kLogos[] = {{"NUR.vid", {6, 30, 2, 90, 160}}, {"Caldrith.vid", {8, 30, 2, 160, 90}}};
  for (const auto& logo : kLogos) {
    std::string why;
    const std::vector<uint8_t>& bytes = CachedSampleMovie(logo.movie, &why);
    if (bytes.empty()) {
      *error = std::string(logo.name) + ": " + why;
      return false;
    }
    writer.AddResidentFile(logo.name, bytes);
  }
  return true;
}

bool WriteSampleDiscMovies(const std::filesystem::path& out, std::string* error) {
  // The first attract movie, the sample level's intro and its ending (the
  // ending tinted warm, so a picture of it tells it from the intro).
  const struct {
    const char* name;
    SampleMovieLayout movie;
  } kMovies[] = {{"Attract1.vid", {8, 30, 2, 128, 128}},
                 {"OutpostIntro.vid", {8, 30, 2, 128, 128}},
                 {"OutpostEnding.vid", {8, 30, 2, 96, 170}}};
  // The attract movie and the intro have equal layouts, so the second is served from the cache
  // entry of the first.
  for (const auto& disc : kMovies) {
    std::string why;
    const std::vector<uint8_t>& bytes = CachedSampleMovie(disc.movie, &why);
    const std::filesystem::path path = out / "Video" / disc.name;
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, opening the file fails and
    // the test below reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (bytes.empty() || !file) {
      *error = path.string() + ": " + (bytes.empty() ? why : "cannot write");
      return false;
    }
  }
  return true;
}
