/*
 * Builds a key table from a package section, attaches the texts of a language file to it and
 * answers lookups by key hash. All characters of a table sit in one block that its entries point
 * into, so block and pointers are dropped together. Lookups go through g_active, which
 * LoadLocalizedText sets and FreeLocalizedTextTable clears when it frees that table. The entries
 * keep the section's order, which the binary search relies on.
 */
#include "core/locale/localized_text.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/locale/language.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {

const char16_t kEmptyText[1] = {0};
LocalizedTextTable* g_active = nullptr;

uint32_t ReadLittle32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void ClearTexts(LocalizedTextTable* table) {
  MemFree(table->textBlock);
  table->textBlock = nullptr;
  for (uint32_t i = 0; i < table->count; ++i) table->entries[i].text = nullptr;
}

}  // namespace

bool ReadLocalizedTextTable(const uint8_t* section, uint32_t size, LocalizedTextTable* table) {
  if (!table) return false;
  *table = LocalizedTextTable{};
  if (!section || size < 8) return false;
  const uint32_t count = ReadLittle32(section);
  // Dividing the size instead of multiplying the count avoids overflow. A section of 24 bytes
  // allows (24 - 8) / 8 = 2 entries.
  if (count > (size - 8) / 8) return false;
  if (count == 0) return true;
  table->entries = static_cast<LocalizedTextEntry*>(MemAlloc(sizeof(LocalizedTextEntry) * count));
  if (!table->entries) return false;
  // Set only once the entries exist, so that ClearTexts never walks a null array.
  table->count = count;
  for (uint32_t i = 0; i < count; ++i) {
    // Skips the 8-byte header: the key of entry 1 is at byte 16. The text slot after each key is
    // not read.
    table->entries[i].keyHash = ReadLittle32(section + 8 + i * 8);
    table->entries[i].text = nullptr;
  }
  return true;
}

void FreeLocalizedTextTable(LocalizedTextTable* table) {
  if (!table) return;
  if (g_active == table) g_active = nullptr;
  ClearTexts(table);
  MemFree(table->entries);
  *table = LocalizedTextTable{};
}

void LoadLocalizedText(LocalizedTextTable* table) {
  if (!table) return;
  // Made active before anything can fail, so after an early return lookups use this table and give
  // the empty text.
  g_active = table;
  ClearTexts(table);

  char name[64];
  ChooseLanguageFileName("%s.ui", name, sizeof name);
  CFileStream stream(name, "rb");
  const uint32_t size = stream.IsOpen() ? stream.GetSize() : 0;
  if (size == 0) return;

  // One block for all texts, with room for a closing 0 character so that a
  // text the file leaves open can never run past the block.
  const uint32_t units = size / 2;
  char16_t* block = static_cast<char16_t*>(MemAlloc((size_t{units} + 1) * sizeof(char16_t)));
  if (!block) return;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(block);
  // Counts whole characters actually read, which may be fewer than asked for. A file of 7 bytes
  // has 3 units, so 6 bytes are requested and the odd one is dropped.
  const uint32_t read = static_cast<uint32_t>(stream.Read(bytes, 1, size_t{units} * 2)) / 2;
  // Converts in place: both bytes of a unit are taken before its slot is overwritten, and the
  // result does not depend on the machine's byte order.
  for (uint32_t i = 0; i < read; ++i) {
    const uint8_t low = bytes[i * 2];
    const uint8_t high = bytes[i * 2 + 1];
    block[i] = static_cast<char16_t>(low | (high << 8));
  }
  block[read] = 0;
  table->textBlock = block;

  uint32_t position = 0;
  // Texts go to entries by position, not by key. With the units A B 0 C 0, entry 0 starts at 0,
  // entry 1 at 3, and entry 2 finds position 5 at the end and stays null. Two 0 units in a row
  // give an entry an empty text and keep the later ones aligned.
  for (uint32_t i = 0; i < table->count; ++i) {
    if (position >= read) break;  // no more texts: the rest stay without
    uint32_t end = position;
    while (end < read && block[end] != 0) ++end;
    if (end == read) break;  // not terminated inside the file
    table->entries[i].text = block + position;
    position = end + 1;
  }
  LOG_INFO(logcat::kFiles, "texts %s read", name);
}

void ReleaseLocalizedText() {
  if (g_active) ClearTexts(g_active);
}

LocalizedTextTable* GetActiveLocalizedTextTable() { return g_active; }

int CompareKeyHash(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

LocalizedTextEntry* FindLocalizedEntry(LocalizedTextTable* table, uint32_t keyHash) {
  if (!table || !table->entries) return nullptr;
  uint32_t low = 0;
  uint32_t high = table->count;
  // The key, if present, lies in [low, high). With 5 entries the first probe is 2.
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    const int order = CompareKeyHash(keyHash, table->entries[middle].keyHash);
    if (order == 0) return &table->entries[middle];
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return nullptr;
}

const char16_t* GetLocalizedText(uint32_t keyHash) {
  const LocalizedTextEntry* entry = FindLocalizedEntry(g_active, keyHash);
  return entry && entry->text ? entry->text : kEmptyText;
}

const char16_t* GetLocalizedTextByName(const char* keyName) { return GetLocalizedText(CrcString(0, keyName)); }

const char16_t* GetEmptyLocalizedText() { return kEmptyText; }

// True also for a key whose entry has no text, where GetLocalizedText gives the empty text.
bool HasLocalizedText(uint32_t keyHash) { return FindLocalizedEntry(g_active, keyHash) != nullptr; }
