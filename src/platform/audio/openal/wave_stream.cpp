/*
 * Turns one wave bank entry into interleaved 16-bit frames on demand. A WaveStream pulls raw bytes
 * through a WaveBytes, either a memory block or a file read in sector-aligned packets, and Decode
 * hands the work to the PCM, ADPCM or Vorbis routine by the entry's format. Open must succeed
 * first; it goes through Restart, which Decode calls again for each further play. The routines
 * share the read position within the entry, while Decode alone advances the frame count. The first
 * failure is kept as the error and finishes the stream.
 */
#include "platform/audio/openal/wave_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fs/file_system.h"

int64_t MemoryWaveBytes::Read(uint64_t offset, uint32_t count, uint8_t* out) {
  if (offset >= size_) return 0;
  // The test above keeps this subtraction from wrapping; a read that crosses the end is cut short.
  const uint64_t n = std::min<uint64_t>(count, size_ - offset);
  std::memcpy(out, data_ + offset, n);
  return static_cast<int64_t>(n);
}

uint32_t PacketWaveBytes::PacketBytes(uint32_t packet) {
  // A packet of 0 still gives one sector and the ceiling is 1 MiB. For example 100 gives 6400
  // bytes, rounded up to 8192.
  const uint64_t bytes = std::clamp<uint64_t>(uint64_t{packet} * 64, kSector, 1u << 20);
  return static_cast<uint32_t>((bytes + kSector - 1) / kSector * kSector);
}

PacketWaveBytes::~PacketWaveBytes() {
  if (handle_ != platform::kInvalidFileHandle) platform::Files().CloseHandle(handle_);
}

bool PacketWaveBytes::Open(const std::string& path, uint64_t base, uint32_t packet, std::string* error) {
  platform::FileSystem& files = platform::Files();
  handle_ = files.CreateFile(path, platform::kAccessRead, platform::kShareRead, platform::Disposition::kOpenExisting,
                             platform::kFlagSequentialScan);
  if (handle_ == platform::kInvalidFileHandle) {
    *error = "cannot open " + path;
    return false;
  }
  const int64_t size = files.GetFileSize(handle_);
  // A base equal to the file size passes and gives an empty bank, whose reads return 0. On failure
  // the handle stays open until the destructor closes it.
  if (size < 0 || static_cast<uint64_t>(size) < base) {
    *error = "cannot size " + path;
    return false;
  }
  base_ = base;
  size_ = static_cast<uint64_t>(size) - base;
  packet_bytes_ = PacketBytes(packet);
  packet_.clear();
  return true;
}

// Needs `at` below size_, which Read's loop ensures; otherwise the subtraction below would wrap. A
// packet is at least one sector, so the one loaded holds the byte at `at`: 5000 loads from 4096.
bool PacketWaveBytes::Fill(uint64_t at) {
  // Packets start on whole sectors of the bank.
  const uint64_t start = at / kSector * kSector;
  const uint64_t n = std::min<uint64_t>(packet_bytes_, size_ - start);
  platform::FileSystem& files = platform::Files();
  if (files.SetFilePointer(handle_, static_cast<int64_t>(base_ + start), platform::SeekOrigin::kBegin) < 0)
    return false;
  packet_.resize(n);
  uint32_t got = 0;
  if (!files.ReadFile(handle_, packet_.data(), static_cast<uint32_t>(n), &got) || got != n) {
    // Read takes a non-empty packet as valid for packet_at_, so bytes of a failed read must not
    // stay here.
    packet_.clear();
    return false;
  }
  packet_at_ = start;
  ++packets_read_;
  return true;
}

// Serves from the held packet and refills when the position leaves it, so small reads in sequence
// share one file read. A failure part way returns -1, even if some bytes were already copied.
int64_t PacketWaveBytes::Read(uint64_t offset, uint32_t count, uint8_t* out) {
  if (handle_ == platform::kInvalidFileHandle) return -1;
  uint64_t done = 0;
  while (done < count && offset + done < size_) {
    const uint64_t at = offset + done;
    if (packet_.empty() || at < packet_at_ || at >= packet_at_ + packet_.size()) {
      if (!Fill(at)) return -1;
    }
    const uint64_t n = std::min<uint64_t>(count - done, packet_at_ + packet_.size() - at);
    std::memcpy(out + done, packet_.data() + (at - packet_at_), n);
    done += n;
  }
  return static_cast<int64_t>(done);
}

// The Vorbis decoder's state and its reads from the entry's bytes.
struct WaveStream::Vorbis {
  OggVorbis_File file{};
  // Set only once ov_open_callbacks succeeds, so ov_clear runs just for a decoder that opened.
  bool open = false;
  bool read_failed = false;
  ~Vorbis() {
    if (open) ov_clear(&file);
  }
};

struct VorbisReader {
  static size_t Read(void* out, size_t size, size_t count, void* self) {
    auto* stream = static_cast<WaveStream*>(self);
    const uint64_t wanted = static_cast<uint64_t>(size) * count;
    // Clamped so the decoder sees the entry's end as end of file and never runs on into the next
    // entry.
    const uint64_t left = stream->entry_.length - std::min<uint64_t>(stream->byte_, stream->entry_.length);
    const auto n = static_cast<uint32_t>(std::min<uint64_t>({wanted, left, 1u << 20}));
    if (n == 0) return 0;
    const int64_t got = stream->bytes_->Read(stream->entry_.offset + stream->byte_, n, static_cast<uint8_t*>(out));
    if (got < 0) {
      stream->vorbis_->read_failed = true;
      // vorbisfile takes a zero return with errno set as a read error, and with errno clear as the
      // end of the data.
      errno = EIO;
      return 0;
    }
    stream->byte_ += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }
};

WaveStream::WaveStream() = default;
WaveStream::~WaveStream() = default;

// Keeps the first reason, since later ones may only follow from it. Returns false so that callers
// can return it directly.
bool WaveStream::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  finished_ = true;
  return false;
}

// `bytes` is held as a plain pointer and must outlive the decoding.
bool WaveStream::Open(const WaveEntry& entry, WaveBytes* bytes, uint32_t plays, std::string* error) {
  entry_ = entry;
  bytes_ = bytes;
  plays_ = plays;
  played_ = 0;
  finished_ = false;
  error_.clear();
  if (!Restart()) {
    *error = error_;
    return false;
  }
  return true;
}

bool WaveStream::Restart() {
  frame_ = 0;
  // Must come before the Vorbis open below, which already reads headers through byte_.
  byte_ = 0;
  block_used_ = block_have_ = 0;
  if (entry_.format == engine_bank::kImaAdpcm) {
    if (entry_.channels != 1 || ImaSamplesPerBlock(entry_.block_size) == 0) return Fail("bad ADPCM layout");
    block_.resize(entry_.block_size);
    block_samples_.resize(ImaSamplesPerBlock(entry_.block_size));
  }
  if (entry_.format != engine_bank::kVorbis) return true;
  vorbis_ = std::make_unique<Vorbis>();
  // With no seek callback the decoder can't rewind, so each play builds a new one. With no close
  // callback, ov_clear leaves the bytes to their owner.
  const ov_callbacks callbacks = {&VorbisReader::Read, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(this, &vorbis_->file, nullptr, 0, callbacks) != 0)
    return Fail(vorbis_->read_failed ? "read failed" : "not an Ogg Vorbis stream");
  vorbis_->open = true;
  const vorbis_info* info = ov_info(&vorbis_->file, -1);
  if (info == nullptr || info->channels != entry_.channels || info->rate != static_cast<long>(entry_.rate))
    return Fail("Vorbis stream's channels or rate differ from its entry");
  return true;
}

uint32_t WaveStream::DecodePcm(int16_t* out, uint32_t frames) {
  const uint32_t bytes_per_frame = 2u * entry_.channels;
  std::vector<uint8_t> raw(size_t{frames} * bytes_per_frame);
  const int64_t got = bytes_->Read(entry_.offset + byte_, static_cast<uint32_t>(raw.size()), raw.data());
  // A short read drops the whole piece; no partial frames are given out.
  if (got < 0 || static_cast<uint64_t>(got) < raw.size()) {
    Fail(got < 0 ? "read failed" : "short PCM data");
    return 0;
  }
  byte_ += raw.size();
  for (size_t i = 0; i < size_t{frames} * entry_.channels; ++i)
    out[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  return frames;
}

uint32_t WaveStream::DecodeAdpcm(int16_t* out, uint32_t frames) {
  uint32_t done = 0;
  while (done < frames) {
    // Blocks are decoded whole; samples beyond this request wait in block_samples_ for the next
    // call.
    if (block_used_ == block_have_) {
      const int64_t got = bytes_->Read(entry_.offset + byte_, entry_.block_size, block_.data());
      // frame_ doesn't yet include `done`, so both are subtracted. If blocks held 64 samples and
      // the entry 100 frames, the second block would give 36 and its padding would be ignored.
      const uint32_t wanted = std::min<uint32_t>(ImaSamplesPerBlock(entry_.block_size), entry_.frames - frame_ - done);
      if (got != entry_.block_size) {
        Fail(got < 0 ? "read failed" : "short ADPCM data");
        return done;
      }
      if (!DecodeImaBlock(block_.data(), entry_.block_size, block_samples_.data(), wanted)) {
        Fail("malformed ADPCM block at byte " + std::to_string(byte_));
        return done;
      }
      byte_ += entry_.block_size;
      block_used_ = 0;
      block_have_ = wanted;
    }
    const uint32_t n = std::min(frames - done, block_have_ - block_used_);
    std::memcpy(out + done, block_samples_.data() + block_used_, size_t{n} * 2);
    block_used_ += n;
    done += n;
  }
  return done;
}

uint32_t WaveStream::DecodeVorbisFrames(int16_t* out, uint32_t frames) {
  uint32_t done = 0;
  const uint32_t frame_bytes = 2u * entry_.channels;
  while (done < frames) {
    int section = 0;
    const long got = ov_read(&vorbis_->file, reinterpret_cast<char*>(out + size_t{done} * entry_.channels),
                             static_cast<int>(std::min<uint64_t>(uint64_t{frames - done} * frame_bytes, 1 << 20)), 0,
                             2, 1, &section);
    if (got == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
    // The flag is tested before the zero case so that a failed read can't pass for the stream's
    // end.
    if (got < 0 || vorbis_->read_failed) {
      Fail(vorbis_->read_failed ? "read failed" : "malformed Vorbis packet");
      return done;
    }
    if (got == 0) {
      // The stream ended before its entry's frames: the play ends here.
      ended_early_ = true;
      break;
    }
    // Chained Ogg streams can change format between sections. The frames just written are not
    // counted when that happens.
    const vorbis_info* info = ov_info(&vorbis_->file, section);
    if (info == nullptr || info->channels != entry_.channels || info->rate != static_cast<long>(entry_.rate)) {
      Fail("Vorbis stream changes its channels or rate");
      return done;
    }
    done += static_cast<uint32_t>(got) / frame_bytes;
  }
  return done;
}

// With 1000 frames, two plays and requests of 1500, the first call gives 1000 and 500, the second
// 500 and then finishes. A request ending exactly on the last frame leaves finished_ unset until
// the next call, which returns 0.
uint32_t WaveStream::Decode(int16_t* out, uint32_t frames) {
  uint32_t done = 0;
  while (done < frames && !finished_) {
    if (frame_ >= entry_.frames) {
      ++played_;
      if (plays_ != 0 && played_ >= plays_) {
        finished_ = true;
        break;
      }
      // Back to the start, in the same output: the loop has no gap.
      if (!Restart()) break;
    }
    const uint32_t wanted = std::min(frames - done, entry_.frames - frame_);
    int16_t* at = out + size_t{done} * entry_.channels;
    uint32_t got = 0;
    if (entry_.format == engine_bank::kPcm16) {
      got = DecodePcm(at, wanted);
    } else if (entry_.format == engine_bank::kImaAdpcm) {
      got = DecodeAdpcm(at, wanted);
    } else {
      ended_early_ = false;
      got = DecodeVorbisFrames(at, wanted);
      // Without this, an empty stream set to loop forever would restart endlessly within this
      // call.
      if (ended_early_ && got == 0 && frame_ == 0) {
        Fail("Vorbis stream holds no frames");
        break;
      }
    }
    frame_ += got;
    done += got;
    // Marks the play as complete, so the next pass counts it and restarts: 900 frames in an entry
    // of 1000 loop after 900.
    if (ended_early_) frame_ = entry_.frames;
    if (Failed()) break;
  }
  return done;
}

bool DecodeVorbis(const uint8_t* data, uint32_t length, const WaveEntry& entry, std::vector<int16_t>* out,
                  std::string* error) {
  MemoryWaveBytes bytes(data, length);
  WaveEntry at_start = entry;
  // `data` begins at the entry itself, so its offset within the bank no longer applies.
  at_start.offset = 0;
  at_start.length = length;
  WaveStream stream;
  out->clear();
  if (!stream.Open(at_start, &bytes, 1, error)) return false;
  std::vector<int16_t> piece(4096 * size_t{entry.channels});
  while (!stream.Finished()) {
    const uint32_t n = stream.Decode(piece.data(), 4096);
    out->insert(out->end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n * entry.channels));
    if (n == 0) break;
  }
  if (stream.Failed()) {
    *error = stream.Error();
    return false;
  }
  // A stream shorter than its entry is heard as it is; the rest is silence.
  out->resize(size_t{entry.frames} * entry.channels, 0);
  return true;
}
