/*
 * Gives access to one shared profile host: the one last set, or a default built on first use when
 * none is.
 */
#include "app/profile/profile_host.h"

#include "app/profile/game_profile_host.h"

namespace {

IProfileHost& DefaultHost() {
  static GameProfileHost host;
  return host;
}
IProfileHost* g_host = nullptr;

}  // namespace

IProfileHost& ProfileHost() { return g_host ? *g_host : DefaultHost(); }

IProfileHost* SetProfileHost(IProfileHost* host) {
  IProfileHost* previous = g_host;
  g_host = host;
  return previous;
}
