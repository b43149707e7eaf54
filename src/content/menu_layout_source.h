#pragma once
// The text form of the screen layout file "menu.ui", from which the data
// tools compile it, and the dump of a compiled file back to that form.
//
// One widget a line, `KIND field=value ...`; a widget's children follow it
// and `end` closes it. Pages are the top-level widgets (`page`); the other
// kinds are `widget`, `text`, `image`, `list`, `bound_text`, `button`,
// `keyboard`, `line`, `box` and `entry`. `#` starts a comment.
//
//   page id=A action=DONOTHING width=640 height=480
//     button id=ToB action=B x=270 y=200 width=100 height=30 focused
//     end
//   end
//
// Fields every widget has: x y z (the position row of its transform, or
// matrix=16 numbers), id, second, width, height, colour, visible, update,
// render, flags, visibility, hanchor, vanchor, vstep, hstep, tag, and the
// word `focused` (adds the focus flag). Fields of names (id, actions,
// callbacks, keys, variables) are hashed; "none" is the absent name, and
// `#XXXXXXXX` writes a hash as it stands, as the dump prints them. Texture
// and font names are strings of the file (at most 255 bytes). Floats are
// written so that they read back exactly.
//
// The compiler checks kind names, field names and values, string lengths,
// sizes (finite and not negative), page ids (present, not "none" and
// distinct) and that every page or button action names a page or one of the
// page actions ("DONOTHING", "BACK", "CLEAR_STACK", "Back"). Given the
// manifest of the text variables the program publishes (name hash ->
// capacity in characters, terminator included), as the data build gives it,
// a keyboard's columns must be 1 or more and not divide 39 and its selected
// key 0 to 38, and every keyboard's and text entry's variable must be in the
// manifest with its maximum length below the capacity.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The manifest's text: one published variable a line, `NAME CAPACITY`
// (`#` starts a comment). False with `error` ("NAME:LINE: why").
bool ReadTextVariableManifest(const std::string& text, const std::string& name,
                              std::map<uint32_t, uint32_t>* variables, std::string* error);
// Compiles the source; false with `error` ("NAME:LINE: why") at the first
// fault. `warnings` ("NAME:LINE: why") gets each list inside a widget marked
// with the word `template` (a subtree its screen clones; the mark writes no
// bytes) that is not grid 1 with run 3: a list's copy takes neither.
bool CompileMenuLayoutSource(const std::string& text, const std::string& name, std::vector<uint8_t>* bytes,
                             std::string* error, const std::map<uint32_t, uint32_t>* variables = nullptr,
                             std::vector<std::string>* warnings = nullptr);
// Prints a compiled file in the source form; false with `error` (naming the
// offset) when the file does not read in full.
bool DumpMenuLayout(const uint8_t* data, size_t size, const std::string& name, std::string* text,
                    std::string* error);
