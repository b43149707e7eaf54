#pragma once
// Texts the player reads, looked up by the name hash of a key
// ("code.radial.move.casevac" and the like).
//
// A package carries a text-key table: {u32 count, u32 text-block slot,
// count x {u32 key hash, u32 text slot}}, little-endian, sorted ascending by
// key hash as unsigned values. ReadLocalizedTextTable turns that section into
// a LocalizedTextTable. The language text file "%s.ui" holds the texts of the
// table's entries back to back in entry order, each UTF-16LE ended by a 0
// character, without a header.
//
// Exactly one table is active: the one given to the latest LoadLocalizedText.
// A missing key, an entry without text and a table without texts all give
// the one shared empty text; lookups never return null.
#include <cstdint>

struct LocalizedTextEntry {
  uint32_t keyHash = 0;
  const char16_t* text = nullptr;  // inside the table's text block, or null
};

struct LocalizedTextTable {
  uint32_t count = 0;
  char16_t* textBlock = nullptr;  // written by LoadLocalizedText
  LocalizedTextEntry* entries = nullptr;
};

// Builds a table from a package section of `size` bytes (the entries come
// from MemAlloc). False, leaving an empty table, when the section is shorter
// than its count says.
bool ReadLocalizedTextTable(const uint8_t* section, uint32_t size, LocalizedTextTable* table);
// Frees the table's texts and entries; an active table stops being active.
void FreeLocalizedTextTable(LocalizedTextTable* table);

// Makes the table active and fills its texts from the current language's
// "%s.ui" in the mounted packages ("English.ui" when the language has none).
// A file that is missing or empty leaves every entry without text; an entry
// beyond the file's texts, or whose text the file does not terminate, has no
// text. Texts loaded before into the same table are freed first.
void LoadLocalizedText(LocalizedTextTable* table);
// Frees the active table's text block; its entries lose their texts.
void ReleaseLocalizedText();
LocalizedTextTable* GetActiveLocalizedTextTable();

const char16_t* GetLocalizedText(uint32_t keyHash);
// GetLocalizedText of the key name's CrcString (a null name looks up 0).
const char16_t* GetLocalizedTextByName(const char* keyName);
// The shared empty text.
const char16_t* GetEmptyLocalizedText();
bool HasLocalizedText(uint32_t keyHash);
LocalizedTextEntry* FindLocalizedEntry(LocalizedTextTable* table, uint32_t keyHash);
// -1, 0 or 1 comparing the hashes as unsigned 32-bit values.
int CompareKeyHash(uint32_t a, uint32_t b);
