#pragma once
// The disk-error hook: one global function that the start-up installs and the
// file layers call on a failed open of a file on the disc ("D:") and after
// repeated read errors. The real handler shows the disk-error screen and does
// not return to play; tests install a recorder.
using DiskErrorHandler = void (*)();

// Stores the handler (null removes it) and returns the previous one.
DiskErrorHandler SetDiskErrorHandler(DiskErrorHandler handler);
DiskErrorHandler GetDiskErrorHandler();
// Notes the file that failed (null when unknown), then calls the handler
// when one is installed. The halt names the noted file.
void CallDiskErrorHandler(const char* path = nullptr);
// The file noted by the last call ("" when none was named).
const char* DiskErrorFile();
// Whether a console path names the disc drive: its first two characters are
// "D:" in any case.
bool IsDiscPath(const char* path);

// The disc root every content path starts from.
inline constexpr const char* kContentRoot = "D:\\";
