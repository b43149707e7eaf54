#pragma once
// Taking one owner's talk target off the command cursor: several owners may
// offer the same label (every talk bubble offers "talk"), so the record of
// the label, the soldier and the owner's value leaves, and no other.
#include <cstdint>

class CCommandCursor;

// The record of the label (its CrcString; 0 without a label), the soldier's
// object id and the value leaves (the last record moves into its place).
// False when the cursor lists no such record.
bool RemoveTalkTargetOf(CCommandCursor& cursor, const char* label, uint32_t unit_id, uint32_t value);
