// The movie decoder over FFmpeg's libraries. Movies are Matroska files with
// one lossless video stream (FFV1) and PCM tracks. Bytes come from the
// caller's opened stream through a custom I/O context: no protocol is ever
// opened, only the Matroska demuxer and the decoders below are allowed, the
// decoder runs on one thread, and the frame size and stream count are
// checked before anything is allocated for the picture.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <vector>

#include "platform/movie/movie_backends.h"

namespace platform {

namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// FFmpeg registers its Matroska demuxer under this joint name.
constexpr const char* kDemuxers = "matroska,webm";
constexpr const char* kDecoders = "ffv1,pcm_s16le";

// FFmpeg's read callback. The source returns 0 at its end, but FFmpeg expects AVERROR_EOF there,
// so the two cases are translated; a negative count becomes an I/O error.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* source = static_cast<IMovieSource*>(opaque);
  const int64_t got = source->Read(buffer, size);
  if (got < 0) return AVERROR(EIO);
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

// FFmpeg's seek callback. AVSEEK_SIZE asks for the length without moving, and AVSEEK_FORCE is a
// hint that is masked off. Absolute positions are enough, as avio_seek turns relative ones into
// absolute ones before it calls here.
int64_t SeekStream(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<IMovieSource*>(opaque);
  if ((whence & AVSEEK_SIZE) != 0) return source->Size();
  if ((whence & ~AVSEEK_FORCE) != SEEK_SET) return -1;
  return source->Seek(offset) ? offset : -1;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Open sets up the chain from source to I/O context, demuxer and decoder, and must succeed before
// the other methods are used. DecodeFrame then pulls packets through ReceiveFrame, which feeds
// picture packets to the decoder and passes sound packets to the base class on the way, so sound
// advances as pictures are read. CopyPlanes moves the wanted picture into memory_, which planes_
// points at. Seeking goes back to the start and decodes forward again.
class FFmpegMovieDecoder final : public IMovieDecoder {
 public:
  explicit FFmpegMovieDecoder(std::unique_ptr<IMovieSource> source) : source_(std::move(source)) {}
  // Also cleans up after an Open that failed halfway: the pointers start as null and the free
  // functions accept that. The I/O context goes after the demuxer that uses it, and source_, which
  // the callbacks read, is a member and so outlives both. The buffer is freed through io_ because
  // FFmpeg may have replaced the one Open allocated, and avio_context_free does not release it.
  ~FFmpegMovieDecoder() override {
    av_frame_free(&frame_data_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
    if (io_ != nullptr) av_freep(&io_->buffer);
    avio_context_free(&io_);
  }

  bool Open(std::string* error) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer == nullptr) return Fail(error, "out of memory");
    // The 0 makes the context read-only, hence no write callback. From here on the buffer belongs
    // to io_; until then a failure has to free it by hand.
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, source_.get(), &ReadPacket, nullptr, &SeekStream);
    if (io_ == nullptr) {
      av_free(buffer);
      return Fail(error, "out of memory");
    }
    format_ = avformat_alloc_context();
    if (format_ == nullptr) return Fail(error, "out of memory");
    format_->pb = io_;
    // Tells FFmpeg that pb belongs to the caller, so closing the input leaves it for the
    // destructor.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The lists are copied with av_strdup because the context frees them with FFmpeg's own
    // allocator.
    format_->format_whitelist = av_strdup(kDemuxers);
    format_->codec_whitelist = av_strdup(kDecoders);
    format_->protocol_whitelist = av_strdup("");
    const AVInputFormat* demuxer = av_find_input_format("matroska");
    if (demuxer == nullptr) return Fail(error, "no Matroska demuxer");
    int status = avformat_open_input(&format_, nullptr, demuxer, nullptr);
    if (status < 0) {
      format_ = nullptr;  // freed by the failed open
      return Fail(error, "not a movie (" + AvError(status) + ")");
    }
    // Must precede the loop below, which uses the stream number as an index into arrays of
    // kMovieMaxStreams entries.
    if (format_->nb_streams > kMovieMaxStreams) return Fail(error, "too many streams");
    int video = -1;
    uint32_t tracks = 0;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      const AVCodecParameters* par = format_->streams[i]->codecpar;
      if (par->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) video = static_cast<int>(i);
      if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        // Sound tracks of 16-bit PCM, one or two channels, all at the rate
        // of the first, are read with the picture; others are read past.
        const int channels = par->ch_layout.nb_channels;
        if (tracks < kMovieTracks && par->codec_id == AV_CODEC_ID_PCM_S16LE && channels >= 1 && channels <= 2 &&
            par->sample_rate >= 4000 && par->sample_rate <= 96000 &&
            (sound_rate_ == 0 || sound_rate_ == static_cast<uint32_t>(par->sample_rate))) {
          sound_rate_ = static_cast<uint32_t>(par->sample_rate);
          track_of_stream_[i] = static_cast<int>(tracks);
          channels_of_stream_[i] = channels;
        }
        // Refused sound streams are counted too, so a track's number is its place among the sound
        // streams: if the first is refused, the second is still track 1.
        ++tracks;
      }
      // The demuxer then drops the packets of unused streams itself, further picture streams among
      // them.
      if (static_cast<int>(i) != video && track_of_stream_[i] < 0) format_->streams[i]->discard = AVDISCARD_ALL;
    }
    if (video < 0) return Fail(error, "no picture stream");
    video_ = video;
    AVStream* stream = format_->streams[video];
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_id != AV_CODEC_ID_FFV1) return Fail(error, "picture not in the lossless format");
    if (par->width <= 0 || par->height <= 0 || static_cast<uint32_t>(par->width) > kMovieMaxWidth ||
        static_cast<uint32_t>(par->height) > kMovieMaxHeight)
      return Fail(error, "frame size out of bounds");
    // The average rate is preferred, with FFmpeg's estimated base rate as the fallback. Both parts
    // must be positive, since the frame count here and the sound position in GotoFrame divide by
    // them.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return Fail(error, "no frame rate");
    uint64_t frames = stream->nb_frames > 0 ? static_cast<uint64_t>(stream->nb_frames) : 0;
    // Without a stored count the length is converted from microseconds to frame periods: 10
    // seconds at 30000/1001 is 299.7, rounded to 300 frames.
    if (frames == 0 && format_->duration > 0)
      frames = static_cast<uint64_t>(av_rescale_q_rnd(format_->duration, AVRational{1, AV_TIME_BASE},
                                                      AVRational{rate.den, rate.num}, AV_ROUND_NEAR_INF));
    if (frames == 0 || frames > kMovieMaxFrames) return Fail(error, "frame count out of bounds");

    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    if (decoder == nullptr) return Fail(error, "no decoder");
    codec_ = avcodec_alloc_context3(decoder);
    if (codec_ == nullptr || avcodec_parameters_to_context(codec_, par) < 0) return Fail(error, "bad parameters");
    codec_->thread_count = 1;
    codec_->codec_whitelist = av_strdup(kDecoders);
    status = avcodec_open2(codec_, decoder, nullptr);
    if (status < 0) return Fail(error, "decoder refused the stream (" + AvError(status) + ")");
    packet_ = av_packet_alloc();
    frame_data_ = av_frame_alloc();
    if (packet_ == nullptr || frame_data_ == nullptr) return Fail(error, "out of memory");

    info_.width = static_cast<uint32_t>(par->width);
    info_.height = static_cast<uint32_t>(par->height);
    info_.frame_rate = static_cast<uint32_t>(rate.num);
    info_.frame_rate_divisor = static_cast<uint32_t>(rate.den);
    info_.frame_count = static_cast<uint32_t>(frames);
    info_.tracks = tracks;
    // Half-size chroma is rounded up, so an odd edge keeps its last column or row: a width of 5
    // gives 3.
    const uint32_t cw = (info_.width + 1) / 2, ch = (info_.height + 1) / 2;
    const uint32_t widths[3] = {info_.width, cw, cw}, heights[3] = {info_.height, ch, ch};
    for (int p = 0; p < 3; ++p) {
      // Luma 0 with chroma 128 is black, which the planes show until the first picture is copied.
      // The vectors must not be resized later, because planes_ keeps pointers into them.
      memory_[p].assign(size_t{widths[p]} * heights[p], p == 0 ? 0 : 128);
      planes_.plane[p] = memory_[p].data();
      planes_.pitch[p] = planes_.width[p] = widths[p];
      planes_.height[p] = heights[p];
    }
    StartClock(1);
    return true;
  }

  // Frames are numbered from 1 and decoded_ counts those already taken from the decoder. With
  // frame_ at 10 and decoded_ at 0, nine pictures are dropped and the tenth is copied. When the
  // current frame has been decoded already, the planes are left as they are.
  bool DecodeFrame() override {
    // Frames before the current one (after a seek) are decoded and dropped.
    while (decoded_ < frame_) {
      if (!ReceiveFrame()) return false;
      ++decoded_;
      if (decoded_ == frame_) return CopyPlanes();
    }
    return true;
  }

  bool GotoFrame(uint32_t frame) override {
    if (frame < 1 || frame > info_.frame_count) return false;
    // Seeks to the start rather than near the target, because decoded_ can count frames reliably
    // only from there. The cost grows with the frame number.
    if (av_seek_frame(format_, video_, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Drops pictures still held from the old position and ends draining; a decoder that has been
    // sent its end marker takes no new packets until it is flushed.
    avcodec_flush_buffers(codec_);
    drained_ = false;
    decoded_ = 0;
    // The position in samples per channel at which the frame starts: frame 31 at 30/1 with 48000
    // Hz gives 30 * 48000 * 1 / 30 = 48000. The 64-bit start keeps the product from wrapping, and
    // a movie without usable sound gives 0.
    RestartSound(uint64_t{frame - 1} * sound_rate_ * info_.frame_rate_divisor / info_.frame_rate);
    StartClock(frame);
    return true;
  }

 private:
  // Returns false so that a check can end with it. `error` must point at a string, as it is
  // written without a test.
  bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
  }

  // The next picture from the stream into frame_data_.
  bool ReceiveFrame() {
    for (;;) {
      // The decoder is asked for a picture before it is given more data. EAGAIN means it needs
      // another packet; another status, or EAGAIN after the end marker, ends the stream for this
      // call.
      const int status = avcodec_receive_frame(codec_, frame_data_);
      if (status == 0) return true;
      if (status != AVERROR(EAGAIN) || drained_) return false;
      const int read = av_read_frame(format_, packet_);
      if (read < 0) {
        // A failed read, at the end or on an error, sends the null packet that starts draining.
        // The loop then collects the pictures the decoder still holds, and drained_ keeps it from
        // reading again.
        drained_ = true;
        avcodec_send_packet(codec_, nullptr);
        continue;
      }
      TakeTrackPacket();
      if (packet_->stream_index == video_ && avcodec_send_packet(codec_, packet_) < 0) {
        av_packet_unref(packet_);
        return false;
      }
      // Each packet read holds a reference that has to be released before the next read; sending
      // it to the decoder does not take that reference over.
      av_packet_unref(packet_);
    }
  }

  // A sound packet of a track read: its bytes are the track's samples.
  void TakeTrackPacket() {
    // Streams that Open did not accept have -1 here and are skipped, so the channel count below is
    // 1 or 2 and the division is sound.
    const int stream = packet_->stream_index;
    if (stream < 0 || stream >= static_cast<int>(kMovieMaxStreams) || track_of_stream_[stream] < 0 ||
        packet_->data == nullptr || packet_->size <= 0)
      return;
    const auto channels = static_cast<uint32_t>(channels_of_stream_[stream]);
    // Two bytes a sample: a stereo packet of 4096 bytes holds 1024 frames, or 2048 samples. An
    // incomplete frame at the end is dropped.
    const auto frames = static_cast<uint32_t>(packet_->size) / (2 * channels);
    samples_.resize(size_t{frames} * channels);
    // Samples are little-endian whatever the host is; the bytes FF FF join to 65535 and the cast
    // makes that -1.
    for (size_t i = 0; i < samples_.size(); ++i)
      samples_[i] = static_cast<int16_t>(packet_->data[2 * i] | (packet_->data[2 * i + 1] << 8));
    AddTrackSound(static_cast<uint32_t>(track_of_stream_[stream]), samples_.data(), frames, channels);
  }

  // Copies the decoded picture into the planes: 8-bit planar pictures only,
  // the chroma planes scaled to half size where the picture has full-size
  // chroma.
  bool CopyPlanes() {
    // The decoded picture is checked against the size Open accepted, because the planes were
    // allocated for that size and a larger or smaller picture would not match the copy loops.
    // Chroma reduced by more than half on an axis is refused.
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame_data_->format));
    if (desc == nullptr || (desc->flags & AV_PIX_FMT_FLAG_PLANAR) == 0 || desc->nb_components < 3 ||
        desc->comp[0].depth != 8 || desc->log2_chroma_w > 1 || desc->log2_chroma_h > 1 ||
        frame_data_->width != static_cast<int>(info_.width) ||
        frame_data_->height != static_cast<int>(info_.height)) {
      av_frame_unref(frame_data_);
      return false;
    }
    for (int p = 0; p < 3; ++p) {
      const uint32_t sx = p == 0 ? 0 : desc->log2_chroma_w, sy = p == 0 ? 0 : desc->log2_chroma_h;
      // Chroma already halved on an axis is read with step 1, full-size chroma with step 2, which
      // keeps every second sample without averaging. At a width of 5 the three samples come from
      // columns 0, 2 and 4.
      const int step_x = p == 0 ? 1 : 2 >> sx, step_y = p == 0 ? 1 : 2 >> sy;
      const uint8_t* from = frame_data_->data[desc->comp[p].plane];
      const int pitch = frame_data_->linesize[desc->comp[p].plane];
      for (uint32_t y = 0; y < planes_.height[p]; ++y) {
        // Rows are copied one at a time because the decoder's line size may include padding. The
        // offset is computed as a signed pointer difference, since FFmpeg allows negative line
        // sizes.
        const uint8_t* row = from + static_cast<ptrdiff_t>(y) * step_y * pitch;
        uint8_t* to = memory_[p].data() + size_t{y} * planes_.pitch[p];
        if (step_x == 1) {
          std::memcpy(to, row, planes_.width[p]);
        } else {
          for (uint32_t x = 0; x < planes_.width[p]; ++x) to[x] = row[x * step_x];
        }
      }
    }
    av_frame_unref(frame_data_);
    return true;
  }

  std::unique_ptr<IMovieSource> source_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_data_ = nullptr;
  int video_ = -1;
  // -1 marks a stream that is not read as sound. The eight values are spelled out because entries
  // left out would become 0, a valid track number, so the list has to grow with kMovieMaxStreams.
  int track_of_stream_[kMovieMaxStreams] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int channels_of_stream_[kMovieMaxStreams] = {};
  // Reused from packet to packet; the pointer given to AddTrackSound holds that packet's samples
  // until the next sound packet overwrites them.
  std::vector<int16_t> samples_;
  bool drained_ = false;
  // Frames decoded since the start (or the last seek back to it).
  uint32_t decoded_ = 0;
  std::vector<uint8_t> memory_[3];
};

}  // namespace

// Takes over the source in either case: when Open fails, the half-built decoder is destroyed on
// return and the source with it.
std::unique_ptr<IMovieDecoder> OpenFFmpegMovie(std::unique_ptr<IMovieSource> source, std::string* error) {
  auto decoder = std::make_unique<FFmpegMovieDecoder>(std::move(source));
  if (!decoder->Open(error)) return nullptr;
  return decoder;
}

}  // namespace platform
