/*
 * Packs two signed axes and two flags into two bytes and carries them through a bit stream in a
 * 16-bit or an 18-bit form. Writers and readers go through the fields in the same order, and a
 * change to one side needs the same change on the other.
 */
#include "world/vehicle_control_word.h"

#include "core/serial/bit_stream.h"

namespace {

// Flipping the sign bit and subtracting it maps the upper half of the range to negatives. In 7
// bits, 0x7F becomes 63 - 64 = -1 and 0x3F becomes 127 - 64 = 63.
int SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  const uint32_t field = value & ((1u << bits) - 1u);
  return static_cast<int>(field ^ sign) - static_cast<int>(sign);
}

}  // namespace

int VehicleControlWord::FirstAxis() const { return SignExtend(bytes[0], 7); }
int VehicleControlWord::SecondAxis() const { return SignExtend(bytes[1], 6); }

// Values out of range wrap and aren't clamped: 64 reads back as -64.
void VehicleControlWord::SetFirstAxis(int value) {
  bytes[0] = static_cast<uint8_t>((bytes[0] & 0x80u) | (static_cast<uint32_t>(value) & 0x7Fu));
}

void VehicleControlWord::SetSecondAxis(int value) {
  bytes[1] = static_cast<uint8_t>((bytes[1] & 0xC0u) | (static_cast<uint32_t>(value) & 0x3Fu));
}

void VehicleControlWord::SetFlags(bool first, bool second) {
  bytes[1] = static_cast<uint8_t>((bytes[1] & 0x3Fu) | (first ? 0x40u : 0u) | (second ? 0x80u : 0u));
}

void EncodeControlWordCompact(const VehicleControlWord& word, CBitStream& stream) {
  stream.WriteBits(static_cast<uint32_t>(word.FirstAxis()), 7);
  stream.WriteBits(0, 1);
  stream.WriteBits(static_cast<uint32_t>(word.SecondAxis()), 6);
  stream.WriteBits(word.FirstFlag() ? 1u : 0u, 1);
  stream.WriteBits(word.SecondFlag() ? 1u : 0u, 1);
}

void DecodeControlWordCompact(VehicleControlWord& word, CBitStream& stream) {
  const uint32_t first = stream.ReadBits(7);
  word.bytes[0] = static_cast<uint8_t>((word.bytes[0] & 0x80u) | first);
  stream.ReadBits(1);
  const uint32_t second = stream.ReadBits(6);
  const uint32_t flagA = stream.ReadBits(1);
  const uint32_t flagB = stream.ReadBits(1);
  // Byte 1 has no spare bit, so it is replaced whole.
  word.bytes[1] = static_cast<uint8_t>(second | flagA << 6 | flagB << 7);
}

void SerializeControlWord(VehicleControlWord& word, CBitStream& stream, int pass) {
  if (pass == 4) {
    // Here -1 goes out as 0xFF; the reader keeps its low 7 bits, 0x7F, which is -1 again.
    stream.WriteBits(static_cast<uint32_t>(word.FirstAxis()) & 0xFFu, 8);
    stream.WriteBits(static_cast<uint32_t>(word.SecondAxis()) & 0xFFu, 8);
    stream.WriteBool(word.FirstFlag());
    stream.WriteBool(word.SecondFlag());
  } else if (pass == 5) {
    const uint32_t first = stream.ReadBits(8);
    const uint32_t second = stream.ReadBits(8);
    const bool flagA = stream.ReadBool();
    const bool flagB = stream.ReadBool();
    word.bytes[0] = static_cast<uint8_t>((word.bytes[0] & 0x80u) | (first & 0x7Fu));
    word.bytes[1] = static_cast<uint8_t>((second & 0x3Fu) | (flagA ? 0x40u : 0u) | (flagB ? 0x80u : 0u));
  }
}
