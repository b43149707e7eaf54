// Feeds arbitrary bytes to three readers of outside data: the GPS map's box
// record (a refused record keeps the frame, an accepted one gives a frame
// whose projection is finite), a ticker text (kept at most 511 characters,
// always terminated) and the voice-over report state's snapshot read (the
// indicator's time stays a finite number).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/vo_report_manager.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "hud/gps_map.h"
#include "hud/hud_controller.h"
#include "hud/hud_message_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  // The box record.
  CGPSMap& map = CGPSMap::Get();
  map.ResetFrame();
  map.AddBoxTrigger(size != 0 ? data : nullptr, static_cast<uint32_t>(size));
  if (map.half_extents.x == 0.0f || map.half_extents.z == 0.0f) __builtin_trap();
  const GPSMapPoint centre = map.WorldToMap(map.centre);
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) __builtin_trap();
  // The ticker text: the bytes as wide characters.
  std::vector<char16_t> text(size / 2 + 1, 0);
  if (size >= 2) std::memcpy(text.data(), data, (size / 2) * 2);
  CHUDMessageList& ticker = MessageTicker();
  ticker.Reset();
  if (ticker.Post(text.data(), 640.0f)) {
    const HUDMessageNode* node = ticker.First();
    size_t length = 0;
    while (length < HUDMessageNode::kTextCapacity && node->text[length] != 0) ++length;
    if (length >= HUDMessageNode::kTextCapacity) __builtin_trap();
  }
  ticker.Update(0.033f, 640.0f);
  ticker.Reset();
  // The report snapshot.
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  CVOReportManager::Get().Serialize(stream, 5);
  if (!std::isfinite(CHUDController::Get().report_records[0].remaining)) __builtin_trap();
  CVOReportManager::Get().ClearCurrent();
  return 0;
}
