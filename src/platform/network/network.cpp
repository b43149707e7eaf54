/*
 * Hands out the installed network, or else a loopback host made on first use; its fabric is
 * constructed before it and so destroyed after it.
 */
#include "platform/network/network.h"

#include "platform/network/loopback_network.h"

namespace platform {
namespace {
INetwork& DefaultNetwork() {
  static LoopbackFabric fabric;
  static LoopbackHost host(fabric, MakeAddress(127, 0, 0, 1));
  return host;
}

INetwork* g_network = nullptr;
}  // namespace

INetwork& Network() { return g_network != nullptr ? *g_network : DefaultNetwork(); }

INetwork* SetNetwork(INetwork* network) {
  INetwork* previous = &Network();
  g_network = network;
  return previous;
}

}  // namespace platform
