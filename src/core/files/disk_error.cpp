#include "core/files/disk_error.h"

namespace {
DiskErrorHandler g_diskErrorHandler = nullptr;
}

DiskErrorHandler SetDiskErrorHandler(DiskErrorHandler handler) {
  DiskErrorHandler previous = g_diskErrorHandler;
  g_diskErrorHandler = handler;
  return previous;
}

DiskErrorHandler GetDiskErrorHandler() { return g_diskErrorHandler; }

void CallDiskErrorHandler() {
  if (g_diskErrorHandler) g_diskErrorHandler();
}

bool IsDiscPath(const char* path) {
  return path && (path[0] == 'D' || path[0] == 'd') && path[1] == ':';
}
