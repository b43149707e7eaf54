#pragma once
// Checks of a level package read from outside: every count, offset and size
// that the header and the image give is tested against the file and the image
// before it is used. A check that fails names what is wrong in `error`.
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/package_chain.h"
#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"

// Largest image and graphics block a package may ask for.
inline constexpr uint32_t kMaxPackageImageSize = 256u << 20;
inline constexpr uint32_t kMaxPackageGraphicsSize = 256u << 20;

// Before anything is allocated: sizes, the file holding every stream and
// block, and every header offset (sections with their records, tables,
// directories) inside the image.
bool CheckPackageHeader(const LevelPackageHeader& header, uint64_t fileSize, std::string* error);

// After the image is loaded and its relocation table taken: both directories
// (counts, entries whose data word is a pointer field and whose bytes lie in
// the image) and the order the trimming relies on (the loading directory and
// its files last; the sections and the resident directory before it).
bool CheckPackageImage(const LevelPackageHeader& header, const PackageImage& image, std::string* error);

// The values the level's lights and scene records carry: colours within
// [0, kMaxPackageLightColour]; directions, positions, ranges, matrices and
// boxes finite and within kMaxPackageCoordinate of 0 (box sizes, radii and
// ranges not negative).
inline constexpr float kMaxPackageLightColour = 16.0f;
inline constexpr float kMaxPackageCoordinate = 1.0e6f;

// After CheckPackageImage: the values the level's start reads from the
// header (ambient, key and fill lights) and from the records of the point
// lights (section 22) and the scene (sections 14 to 18, the scene-node part
// of each record). False with `error` naming the field, or the section and
// the record's image offset, of the first that is out of range.
bool CheckPackageRecords(const LevelPackageHeader& header, const PackageImage& image, std::string* error);

// Builds the entries of the directory at `directoryOffset` with native data
// addresses. The directory must have passed CheckPackageImage.
std::vector<PackageEntry> ReadPackageDirectory(const PackageImage& image, uint32_t directoryOffset);
