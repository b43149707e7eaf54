// Reads untrusted bytes as the airstrike's saved share (pass 5) outside any
// level: the strike holds two allowances first. A share cut short or
// damaged (a state outside 0-5, counts past their bits, a strike under way
// with no aircraft to fly it) is refused whole and the strike keeps exactly
// what it had; an accepted one is written again and reads back to the same
// bits. The strike is reset after each input, so nothing it made survives.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "world/world_services.h"

namespace {

std::vector<uint8_t> Written(CAirstrike& strike) {
  std::vector<uint8_t> out(4096, 0);
  CBitBuffer stream(out.data(), out.size(), false);
  strike.Serialize(stream, 4);
  out.resize((stream.GetPosition() + 7) / 8);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CAirstrike& strike = CAirstrike::Get();
  strike.Reset();
  strike.AddAllowance(0x416C6C69u, 3, true);
  strike.AddAllowance(0x4178u, 1, true);
  const std::vector<uint8_t> before = Written(strike);
  const uint32_t refused = strike.refused_shares;

  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  strike.Serialize(stream, 5);
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  // Without an aircraft no strike can be under way.
  if (strike.state != CAirstrike::kIdle) __builtin_trap();
  for (const CAirstrike::Allowance& entry : strike.allowances)
    if (entry.count < 0 || entry.count > CAirstrike::kMaxAllowance) __builtin_trap();

  const std::vector<uint8_t> after = Written(strike);
  if (strike.refused_shares != refused) {
    // Refused: nothing lost, nothing changed.
    if (after != before) __builtin_trap();
  } else {
    // Accepted: what it now holds survives a second save and load.
    CBitBuffer again(const_cast<uint8_t*>(after.data()), after.size(), false);
    strike.Serialize(again, 5);
    if (strike.refused_shares != refused) __builtin_trap();
    if (Written(strike) != after) __builtin_trap();
  }
  strike.Reset();
  return 0;
}
