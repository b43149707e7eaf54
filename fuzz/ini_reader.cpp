// Feeds arbitrary bytes to the ini reader, both as a packaged text file and as
// a file loaded from the disc (where a first byte of 0 to 5 selects the binary
// record form).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fuzz_support.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "platform/fs/drives.h"

namespace {

// Runs one fixed set of reads on whichever stream it is given, packaged or from disc. The values
// read are thrown away, so a run tests only that the reader gets through them.
void Query(CFileStream& stream) {
  float f[4] = {};
  int d[4] = {};
  char text[64] = {};
  char key[64] = {};
  IniReadValue(stream, "[Cursor]", "Size", " = %f", &f[0]);
  IniReadValue(stream, "[HUD]", "Color", " = %d, %d, %d, %d", &d[0], &d[1], &d[2], &d[3]);
  IniReadValue(stream, "[Rules]", "Time", " = %f, %f, %f", &f[0], &f[1], &f[2]);
  // The width 63 leaves the last byte of the 64-byte text for the terminator, however long the
  // quoted name is.
  IniReadValue(stream, "[AI]", "Name", " = \"%63[^\"]\"", text);
  IniReadValue(stream, "[Tanks]", "Speed", " = %fd", &f[3]);
  // Puts back both the stream position and the record cursor, since the stream may hold text or
  // binary records.
  stream.Rewind();
  stream.SetRecordCursor(0);
  char line[128];
  for (int i = 0; i < 64 && stream.ReadLine(line, sizeof line); ++i) {
  }
  stream.SetRecordCursor(0);
  stream.Scanf("%63s = %f %f\n", key, &f[0], &f[1]);
  IniReadNext(stream, "Size", " = %f", &f[0]);
}

const std::string& IniReaderDiscRoot() { return FuzzScratchFolder("ini"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);

  // The entry points into bytes without a copy here, so bytes must outlive the mount.
  PackageEntry entry{CrcString(0, "fuzz.ini"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  {
    // The inner scope ends the stream before its package is unmounted.
    CFileStream packaged("fuzz.ini", "r");
    Query(packaged);
  }
  UnmountPackage(&directory);

  platform::Drives().SetRoot('D', IniReaderDiscRoot());
  WriteFuzzFile(IniReaderDiscRoot(), "fuzz.ini", data, size);
  {
    CFileStream disc("D:\\fuzz.ini", "r");
    Query(disc);
  }
  // With an error code, a failed removal does not throw out of the run.
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(IniReaderDiscRoot()) / "fuzz.ini", ec);
  return 0;
}
