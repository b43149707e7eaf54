/*
 * Encodes interleaved 16-bit samples into a complete Ogg Vorbis stream in memory. The samples pass
 * through libvorbis in pieces of up to 1024 frames, the packets that come back are gathered into
 * Ogg pages, and each page is appended to the output. The states are cleared in the reverse of
 * their set-up order, since the block refers to the dsp state and that to the info.
 */
#include "content/vorbis_encoder.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {
constexpr int kSerial = 0x534E4431;
constexpr uint32_t kPiece = 1024;

void Append(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}
}  // namespace

bool EncodeVorbis(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate, float quality,
                  std::vector<uint8_t>* out, std::string* error) {
  // Cleared before the checks, so a refused call leaves the output empty.
  out->clear();
  if (channels < 1 || channels > 2 || samples.size() % channels != 0) {
    *error = "Vorbis encoding needs 1 or 2 channels of whole frames";
    return false;
  }
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), quality) != 0) {
    vorbis_info_clear(&info);
    *error = "the Vorbis encoder refuses " + std::to_string(rate) + " Hz";
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kSerial);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &codebooks);
  // Flushing forces out pages that are not yet full, so the audio starts on a fresh page after the
  // three headers, as Ogg Vorbis requires.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  const size_t frames = samples.size() / channels;
  // Takes out every block that is ready. Only full pages are appended here; a partly filled one
  // waits in the stream for later packets or the final flush.
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) Append(out, page);
      }
    }
  };
  for (size_t first = 0; first < frames; first += kPiece) {
    const auto n = static_cast<int>(std::min<size_t>(kPiece, frames - first));
    float** buffer = vorbis_analysis_buffer(&dsp, n);
    for (int i = 0; i < n; ++i)
      for (uint32_t c = 0; c < channels; ++c)
        buffer[c][i] = static_cast<float>(samples[(first + static_cast<size_t>(i)) * channels + c]) / 32768.0f;
    vorbis_analysis_wrote(&dsp, n);
    drain();
  }
  // A count of 0 tells libvorbis the input has ended, which releases the last blocks, so one more
  // drain has to follow.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}
