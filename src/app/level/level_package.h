#pragma once
// The level package in memory: loading (read, inflate, check the relocation
// table, mount both directories), the staged return of its memory while the
// level loads, and its release at the next change of application state.
//
// The image is committed memory of the image size; the graphics block (the
// texture and vertex data) is an aligned block that stays resident while the
// same package is loaded again. Records of the image are read through
// LevelPackageImage(); the header copy keeps image offsets.
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/package_chain.h"
#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"

class CAsyncFile;

struct LevelPackageState {
  LevelPackageHeader header;       // copy of the current package's header
  std::string name;                // the package's file name without folder and extension
  uint32_t residentHash = 0;       // CrcString of the path whose graphics block is held
  uint8_t* imageBase = nullptr;    // committed image memory, null without a package
  size_t imageReserved = 0;        // committed bytes behind imageBase (whole pages)
  uint8_t* graphicsBlock = nullptr;
  uint32_t graphicsSize = 0;
  uint32_t nextFileOffset = 0;     // where the graphics block begins in the file
  uint32_t loadingTail = 0;        // committed bytes from the loading directory to the image end
  bool loadFailed = false;
  bool recordsRefused = false;  // a record of the package was refused by its installation

  PackageImage image;              // typed access to the image bytes
  std::vector<PackageEntry> loadingEntries;
  std::vector<PackageEntry> residentEntries;
  PackageDirectory loadingDirectory;   // mounted views of the two lists
  PackageDirectory residentDirectory;
};

// The one package state of the program.
LevelPackageState& GetLevelPackageState();
// The image of the loaded package (not attached without one).
inline const PackageImage& LevelPackageImage() { return GetLevelPackageState().image; }

// Reads, inflates, checks and mounts the package at `path`. False when the
// file is missing or empty, when it is damaged (the reason is logged; nothing
// stays mounted and the image is given back), or when the campaign's texture
// pack fails.
bool LoadLevelPackage(const char* path);

// Inflates one zlib stream of `compressedSize` bytes at `fileOffset` of the
// file into `destination` (`destinationSize` bytes): reads the whole stream
// (1 MB at a time, reporting to the loading screen) into memory kept between
// loads, then inflates it in one pass. True only when the stream ends exactly
// at `destinationSize` bytes with its checksum matching.
bool StreamInflate(uint8_t* destination, CAsyncFile* file, uint32_t fileOffset, uint32_t destinationSize,
                   uint32_t compressedSize, bool throughCache);

// Whether the loading directory holds an entry with the hash.
bool LevelPackageContains(uint32_t nameHash);
// Gives up every loading-directory entry with the hash; the next trim returns
// its memory.
void LevelPackageForget(uint32_t nameHash);
// Compacts the loading directory and gives back the pages past its last file.
void LevelPackageTrim();
// Unmounts the loading directory and gives back its whole tail.
void LevelPackageEndLoading();
// Releases the level's package objects and the image.
void ReleaseLevelPackage();

// The main texture pack a new package loads: "Z:\\main.tex" when that copy
// is not older than the disc's and has its size, else the disc's.
std::string MainTexturePackPath();

// Level collision data of the loaded package (header offset 0x1C0), or null.
uint8_t* GetLevelCollisionData();
// Graphics block of the resident package, or null.
uint8_t* GetGraphicsBlock();
uint32_t GetGraphicsBlockSize();

// Whether a record of the loaded package was refused when its contents were
// installed (each refusal names the package, section and record); cleared
// by every LoadLevelPackage.
void SetLevelPackageRecordsRefused();
bool LevelPackageRecordsRefused();

void SetLevelPackageLoadFailed(bool failed);
bool LevelPackageLoadFailed();

// Frees the resident graphics block and the memory kept between loads too
// (program end and tests).
void ShutdownLevelPackage();
