#pragma once
// The screen layout file "menu.ui": every page of the menus as a tree of
// widget records. Little-endian throughout: a 12-byte header (u32 0, u32
// version 13, i32 page count), then the pages back to back, each a page
// record (u32 action hash, then the common widget record with its
// children); a child record is one u8 kind code, the kind's fields and the
// child's common record (ui_widget.h, menu_layout_reader.h).
#include <cstddef>
#include <cstdint>

class CFileStream;
class CMenuPages;

// Reads the pages into the page stack, after those it has. False without
// reading a page when the stream is absent or not open, or the header's
// first word is not 0 or its version not 13; true otherwise, a file without
// pages included. A fault inside a record (see menu_layout_reader.h) stops
// the reading with an error naming the file and the offset: the pages read
// in full stay, the one being read goes, and the answer is false.
bool ReadMenuLayout(CFileStream* stream, CMenuPages* pages, const char* name = "menu.ui");
// The same over the file's bytes.
bool ReadMenuLayoutBytes(const uint8_t* data, size_t size, CMenuPages* pages, const char* name);
