#pragma once
// The two-byte driving input of one vehicle and its two bit-stream forms.
//
// Byte 0: bits 0-6 the first axis (signed 7 bits, -64 to 63), bit 7 spare
// (never carried: a decode leaves it as it was). Byte 1: bits 0-5 the second
// axis (signed 6 bits, -32 to 31), bit 6 the first flag, bit 7 the second.
// The controllers keep the axes within -60..60 and -30..30.
#include <cstdint>

class CBitStream;

struct VehicleControlWord {
  uint8_t bytes[2] = {0, 0};

  int FirstAxis() const;   // sign-extended from 7 bits
  int SecondAxis() const;  // sign-extended from 6 bits
  bool FirstFlag() const { return (bytes[1] & 0x40) != 0; }
  bool SecondFlag() const { return (bytes[1] & 0x80) != 0; }
  // Stores the low 7 (6) bits of the value; the other bits are kept.
  void SetFirstAxis(int value);
  void SetSecondAxis(int value);
  void SetFlags(bool first, bool second);
};

// The compact form, 16 bits: the first axis in 7 bits, a 0 bit, the second
// axis in 6 bits, then the two flags.
void EncodeControlWordCompact(const VehicleControlWord& word, CBitStream& stream);
// Reads the compact form; the eighth bit is read and ignored.
void DecodeControlWordCompact(VehicleControlWord& word, CBitStream& stream);
// The form of the serialisation passes, 18 bits: pass 4 writes each axis
// sign-extended to 8 bits, then the two flags; pass 5 reads them back (the
// low 7 and 6 bits of the axes); other passes do nothing.
void SerializeControlWord(VehicleControlWord& word, CBitStream& stream, int pass);
