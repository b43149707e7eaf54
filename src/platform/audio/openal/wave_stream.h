#pragma once
// Waves decoded a piece at a time while they play: a wave bank's entry read
// from memory or, for a streamed bank, from its file in packets through the
// drive layer; PCM16, IMA ADPCM and Ogg Vorbis decoded into 16-bit frames,
// looping back to the start without a gap. The bytes are untrusted: a read
// that fails or a malformed block or packet ends the stream with an error,
// never a crash.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/openal/engine_bank.h"

// The bytes of a wave bank, read at offsets from its start.
class WaveBytes {
 public:
  virtual ~WaveBytes() = default;
  // Up to `count` bytes at `offset`; the number read (fewer at the end), or
  // -1 when the read failed.
  virtual int64_t Read(uint64_t offset, uint32_t count, uint8_t* out) = 0;
};

class MemoryWaveBytes final : public WaveBytes {
 public:
  MemoryWaveBytes(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  int64_t Read(uint64_t offset, uint32_t count, uint8_t* out) override;

 private:
  const uint8_t* data_;
  uint64_t size_;
};

// A streamed wave bank's file on a drive ("D:\Audio\x.xwb"), read in
// packets of whole 2048-byte sectors starting at the bank's byte offset in
// the file. A packet size n reads n x 64 bytes rounded up to whole sectors.
class PacketWaveBytes final : public WaveBytes {
 public:
  static constexpr uint32_t kSector = 2048;
  static uint32_t PacketBytes(uint32_t packet);
  ~PacketWaveBytes() override;
  // False with the reason when the file does not open.
  bool Open(const std::string& path, uint64_t base, uint32_t packet, std::string* error);
  int64_t Read(uint64_t offset, uint32_t count, uint8_t* out) override;
  // The bank's size in the file (from the base to the end).
  uint64_t Size() const { return size_; }
  uint32_t PacketsRead() const { return packets_read_; }

 private:
  bool Fill(uint64_t at);
  uint32_t handle_ = 0xFFFFFFFFu;
  uint64_t base_ = 0;
  uint64_t size_ = 0;
  std::vector<uint8_t> packet_;
  uint64_t packet_at_ = 0;
  uint32_t packet_bytes_ = 0;
  uint32_t packets_read_ = 0;
};

class WaveStream {
 public:
  WaveStream();
  ~WaveStream();
  WaveStream(const WaveStream&) = delete;
  WaveStream& operator=(const WaveStream&) = delete;

  // Starts `entry` of the bank read by `bytes` (kept by the caller); plays
  // `plays` times, 0 for until stopped. False with the reason.
  bool Open(const WaveEntry& entry, WaveBytes* bytes, uint32_t plays, std::string* error);
  // Decodes up to `frames` frames into `out` (interleaved, the entry's
  // channels). Fewer at the end; 0 once finished or failed.
  uint32_t Decode(int16_t* out, uint32_t frames);
  bool Finished() const { return finished_; }
  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  uint32_t Channels() const { return entry_.channels; }
  uint32_t Rate() const { return entry_.rate; }

 private:
  bool Restart();
  uint32_t DecodePcm(int16_t* out, uint32_t frames);
  uint32_t DecodeAdpcm(int16_t* out, uint32_t frames);
  uint32_t DecodeVorbisFrames(int16_t* out, uint32_t frames);
  bool Fail(const std::string& why);
  friend struct VorbisReader;

  WaveEntry entry_;
  WaveBytes* bytes_ = nullptr;
  uint32_t plays_ = 0;
  uint32_t played_ = 0;
  uint32_t frame_ = 0;  // frames given out in this play
  uint64_t byte_ = 0;   // read position within the entry's data
  std::vector<uint8_t> block_;
  std::vector<int16_t> block_samples_;
  uint32_t block_used_ = 0;
  uint32_t block_have_ = 0;
  struct Vorbis;
  std::unique_ptr<Vorbis> vorbis_;
  bool ended_early_ = false;
  bool finished_ = false;
  std::string error_;
};
