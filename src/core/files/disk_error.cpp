/*
 * Keeps one global handler and the path of the last failure, which is stored before the handler
 * runs so that the handler can read it.
 */
#include "core/files/disk_error.h"

#include <cstdio>

namespace {
DiskErrorHandler g_diskErrorHandler = nullptr;
char g_file[260] = {};
}

DiskErrorHandler SetDiskErrorHandler(DiskErrorHandler handler) {
  DiskErrorHandler previous = g_diskErrorHandler;
  g_diskErrorHandler = handler;
  return previous;
}

DiskErrorHandler GetDiskErrorHandler() { return g_diskErrorHandler; }

void CallDiskErrorHandler(const char* path) {
  // A path longer than 259 characters is cut.
  std::snprintf(g_file, sizeof g_file, "%s", path != nullptr ? path : "");
  if (g_diskErrorHandler) g_diskErrorHandler();
}

const char* DiskErrorFile() { return g_file; }

bool IsDiscPath(const char* path) {
  return path && (path[0] == 'D' || path[0] == 'd') && path[1] == ':';
}
