#include "app/profile/profile_host.h"

namespace {
IProfileHost g_default_host;
IProfileHost* g_host = &g_default_host;
}  // namespace

IProfileHost& ProfileHost() { return *g_host; }

IProfileHost* SetProfileHost(IProfileHost* host) {
  IProfileHost* previous = g_host == &g_default_host ? nullptr : g_host;
  g_host = host ? host : &g_default_host;
  return previous;
}
