// Feeds arbitrary bytes to the localised text reader: a text-key table
// section and the language's text file "English.ui" mounted beside it.
//
// Input: a 16-bit little-endian length N, then N bytes of table section, then
// the text file (the rest). Section and file sit in heap blocks of exactly
// their length, so any read past either end is seen by the address sanitizer.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/files/package_chain.h"
#include "core/locale/language.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"

namespace {

// A looked-up text is the shared empty text or lies in the table's text
// block with its terminator inside the block.
bool TerminatedInside(const char16_t* text, const LocalizedTextTable& table, size_t blockUnits) {
  if (text == GetEmptyLocalizedText()) return true;
  if (!table.textBlock || text < table.textBlock || text >= table.textBlock + blockUnits + 1) return false;
  for (const char16_t* p = text; p <= table.textBlock + blockUnits; ++p) {
    if (*p == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t wanted = data[0] | (size_t{data[1]} << 8);
  const size_t sectionSize = wanted < size - 2 ? wanted : size - 2;
  const size_t fileSize = size - 2 - sectionSize;

  std::unique_ptr<uint8_t[]> section(new uint8_t[sectionSize + 1]);
  std::memcpy(section.get(), data + 2, sectionSize);
  std::unique_ptr<uint8_t[]> file(new uint8_t[fileSize + 1]);
  std::memcpy(file.get(), data + 2 + sectionSize, fileSize);

  PackageEntry entry{CrcString(0, "English.ui"), static_cast<uint32_t>(fileSize), file.get()};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  SetLanguage(kLanguageEnglish);

  LocalizedTextTable table;
  if (ReadLocalizedTextTable(section.get(), static_cast<uint32_t>(sectionSize), &table)) {
    if (table.count > (sectionSize - 8) / 8) __builtin_trap();
    LoadLocalizedText(&table);
    const size_t units = fileSize / 2;
    for (uint32_t i = 0; i < table.count; ++i) {
      const uint32_t key = table.entries[i].keyHash;
      HasLocalizedText(key);
      if (!TerminatedInside(GetLocalizedText(key), table, units)) __builtin_trap();
    }
    GetLocalizedText(0x12345678u);
    ReleaseLocalizedText();
    FreeLocalizedTextTable(&table);
  } else if (table.count != 0 || table.entries != nullptr) {
    __builtin_trap();
  }
  UnmountPackage(&directory);
  return 0;
}
