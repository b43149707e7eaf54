#pragma once
// Byte layout of a level package (".pak"), shared by the reader and the
// writer. All integers are little-endian.
//
//   0      2048 bytes: the header sector; the header is its first 556 bytes
//   2048   the image: stored (image size bytes), or one zlib stream padded to
//          a multiple of 2048 bytes
//   next   the graphics block: stored, or one zlib stream (compressed exactly
//          when the image is)
//
// The image is a memory image of a 32-bit program: records of fixed size in
// 33 sections, pointers stored as 32-bit image offsets and listed in the
// relocation table, and two directories of named files. Offsets in the header
// are image offsets as well.
#include <cstdint>
#include <cstring>

inline constexpr uint32_t kPackageSectorSize = 2048;
inline constexpr uint32_t kPackageHeaderSize = 556;
inline constexpr int kPackageSectionCount = 33;
inline constexpr uint32_t kPackageDirectoryEntrySize = 12;
inline constexpr uint32_t kPackageTrimGranule = 4096;

// Header field offsets.
namespace package_header {
inline constexpr uint32_t kSectionOffsets = 0x090;  // + 4 * section
inline constexpr uint32_t kSectionCounts = 0x114;   // + 4 * section (i32)
inline constexpr uint32_t kGraphicsSize = 0x198;
inline constexpr uint32_t kGraphicsCompressedSize = 0x19C;
inline constexpr uint32_t kImageSize = 0x1A4;
inline constexpr uint32_t kImageCompressedSize = 0x1A8;
inline constexpr uint32_t kSpareOffsetA = 0x1B0;
inline constexpr uint32_t kSpareOffsetB = 0x1B8;
inline constexpr uint32_t kCollisionData = 0x1C0;
inline constexpr uint32_t kLoadingDirectory = 0x1C4;
inline constexpr uint32_t kResidentDirectory = 0x1C8;
inline constexpr uint32_t kAmbientColour = 0x1CC;      // 4 floats
inline constexpr uint32_t kKeyLightColour = 0x1DC;     // 4 floats
inline constexpr uint32_t kKeyLightDirection = 0x1EC;  // 3 floats
inline constexpr uint32_t kFillLightColour = 0x1F8;    // 4 floats
inline constexpr uint32_t kFillLightDirection = 0x208; // 3 floats
inline constexpr uint32_t kVoiceOverTable = 0x214;
inline constexpr uint32_t kSubtitleTable = 0x218;  // 0 = none
inline constexpr uint32_t kTextKeyTable = 0x21C;
inline constexpr uint32_t kRelocationCount = 0x220;  // i32
inline constexpr uint32_t kRelocationTable = 0x224;
}  // namespace package_header

// Sections of the image with a fixed record size.
namespace package_section {
inline constexpr int kTextures = 1;
inline constexpr int kDeviceBuffers = 2;
inline constexpr int kPlainRecords = 3;
inline constexpr int kMeshes = 4;
inline constexpr int kSkinMeshes = 5;
inline constexpr int kLevelBounds = 6;
inline constexpr int kPaletteMeshes = 7;
inline constexpr int kPalettes = 8;
inline constexpr int kRenderPrimitives = 9;
inline constexpr int kGeometryBuffers = 10;
inline constexpr int kSurfaces = 11;
inline constexpr int kMaterialsA = 12;
inline constexpr int kMaterialsB = 13;
inline constexpr int kSceneNodes = 14;
inline constexpr int kGameObjects = 15;
inline constexpr int kLodObjects = 16;
inline constexpr int kRenderSettingObjects = 17;
inline constexpr int kWindows = 18;
inline constexpr int kPhysicsA = 19;
inline constexpr int kPhysicsB = 20;
inline constexpr int kPhysicsC = 21;
inline constexpr int kPointLights = 22;
inline constexpr int kEffectTemplates = 24;
inline constexpr int kAnimSets = 25;
inline constexpr int kSoundBanks = 26;
inline constexpr int kFonts = 28;
inline constexpr int kTemplates = 29;
inline constexpr int kNamedTextures = 30;
inline constexpr int kNavOutlines = 31;
inline constexpr int kPlacedObjects = 32;
}  // namespace package_section

// Record size of a section in bytes; 0 for sections whose records have no
// fixed size here (their array is only checked to start inside the image).
constexpr uint32_t PackageSectionRecordSize(int section) {
  switch (section) {
    case 1: return 20;
    case 2: return 48;
    case 3: return 12;
    case 4: return 64;
    case 5: return 80;
    case 6: return 28;
    case 7: return 116;
    case 9: return 44;
    case 10: return 76;
    case 11: return 196;
    case 12: return 284;
    case 13: return 296;
    case 14: return 208;
    case 15: return 240;
    case 16: return 256;
    case 17: return 240;
    case 18: return 256;
    case 19: return 96;
    case 20: return 112;
    case 21: return 152;
    case 22: return 36;
    case 25: return 24;
    case 26: return 12;
    case 29: return 8;
    case 30: return 8;
    case 31: return 12;
    case 32: return 44;
    default: return 0;
  }
}

inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void StoreLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline float LoadLEF32(const uint8_t* p) {
  const uint32_t bits = LoadLE32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
inline void StoreLEF32(uint8_t* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  StoreLE32(p, bits);
}

// The package header: the first 556 bytes of the file, kept as bytes. Its
// offset fields stay image offsets; the image accessors resolve them.
struct LevelPackageHeader {
  uint8_t bytes[kPackageHeaderSize] = {};

  uint32_t U32(uint32_t offset) const { return offset + 4 <= kPackageHeaderSize ? LoadLE32(bytes + offset) : 0; }
  int32_t I32(uint32_t offset) const { return static_cast<int32_t>(U32(offset)); }
  float F32(uint32_t offset) const { return offset + 4 <= kPackageHeaderSize ? LoadLEF32(bytes + offset) : 0.0f; }
  void SetU32(uint32_t offset, uint32_t v) {
    if (offset + 4 <= kPackageHeaderSize) StoreLE32(bytes + offset, v);
  }
  void SetF32(uint32_t offset, float v) {
    if (offset + 4 <= kPackageHeaderSize) StoreLEF32(bytes + offset, v);
  }

  uint32_t SectionOffset(int section) const {
    return U32(package_header::kSectionOffsets + 4 * static_cast<uint32_t>(section));
  }
  int32_t SectionCount(int section) const {
    return I32(package_header::kSectionCounts + 4 * static_cast<uint32_t>(section));
  }
  uint32_t ImageSize() const { return U32(package_header::kImageSize); }
  uint32_t ImageCompressedSize() const { return U32(package_header::kImageCompressedSize); }
  uint32_t GraphicsSize() const { return U32(package_header::kGraphicsSize); }
  uint32_t GraphicsCompressedSize() const { return U32(package_header::kGraphicsCompressedSize); }
  bool IsCompressed() const { return ImageCompressedSize() != 0; }
  int32_t RelocationCount() const { return I32(package_header::kRelocationCount); }
  uint32_t RelocationTable() const { return U32(package_header::kRelocationTable); }
  uint32_t LoadingDirectory() const { return U32(package_header::kLoadingDirectory); }
  uint32_t ResidentDirectory() const { return U32(package_header::kResidentDirectory); }
};

constexpr uint64_t RoundUpTo(uint64_t value, uint64_t granule) {
  return (value + granule - 1) / granule * granule;
}
