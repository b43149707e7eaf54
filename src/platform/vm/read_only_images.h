#pragma once
// The read-only pages of the program's and its libraries' files: the loader's
// tables (symbols, names, hash tables, relocations), constant data and unwind
// tables. The loader reads its tables once, at start-up, and much of the
// constant data serves one state only, yet every page once read stays counted
// in the process's resident memory. Giving them back unmaps them from the
// process only: they are clean copies of the files, so a later read maps the
// same bytes again.
#include <cstddef>

namespace platform::vm {

// Gives back the resident pages of every loaded object's segments that are
// read-only and not executable, and were never written: segments of an object
// with text relocations, writable, executable or zero-filled segments and the
// relocated read-only range are left alone. Returns the bytes of the ranges
// given back (whether they were resident or not).
size_t ReleaseReadOnlyImagePages();

}  // namespace platform::vm
