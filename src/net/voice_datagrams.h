#pragma once
// Voice datagrams of the voice chat on port 1003 (the voice-and-data
// protocol's socket, kind 4), and the rule of who hears whom: in the front
// end everyone hears everyone; in a game a player is heard by players of its
// own faction (or by anyone when it has no player record), and the lobby
// flag (0x80) of a slot widens it. Nobody is muted while voice chat is not
// active on this console.
//
// Voice is untrusted: a datagram whose source holds no used slot of the
// table is dropped, as is one the hear rule does not let through.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/network/network.h"

class CNetSlotTable;
class CNetSocket;
struct NetPlayerSlot;

inline constexpr uint16_t kVoicePort = 1003;

// The voice datagram record: the payload, its length and its source.
struct VoiceDatagram {
  static constexpr size_t kPayloadBytes = 1304;
  uint8_t payload[kPayloadBytes] = {};
  uint16_t length = 0;
  platform::NetAddress4 from;
};

// Whether `talker` may be heard by `listener` (both used slots). When
// `receiving`, the listener's lobby flag lets it hear anyone; when sending
// (the listener is the receiving slot), it hears the talker when the talker
// lacks the lobby flag and the listener carries it.
bool MayHearVoice(const NetPlayerSlot& listener, const NetPlayerSlot& talker, bool receiving);

// Reads one voice datagram from the kind-4 socket: false when nothing waits
// or the socket is not of kind 4. Without a local slot, from an address of
// no used slot, or from a player the local one may not hear, the length is
// 0 (a drop of an unknown source logs one line). True when the length is
// positive.
bool ReceiveVoice(CNetSocket& socket, const CNetSlotTable& slots, VoiceDatagram* voice);
// The source checks of a datagram of `received` bytes that came by any
// route (the socket or the service's relay), as ReceiveVoice makes them.
bool CheckVoiceSource(const CNetSlotTable& slots, int received, VoiceDatagram* voice);
// Calls `send` for each player SendVoice sends to, in the same order;
// false when a send answers false (the loop ends there).
bool SendVoiceTo(const CNetSlotTable& slots, const NetPlayerSlot& own, uint8_t muted,
                 const std::function<bool(const NetPlayerSlot&)>& send);
// Sends the payload to every used slot that is not `own` (same player id
// and address) and hears the local player. Unreachable players are passed
// over; any other send error ends the loop with false. Without a local slot
// nothing is sent and the result is true. Bit k of `muted` passes over the
// k-th used slot (a player muted on this console).
bool SendVoice(CNetSocket& socket, const CNetSlotTable& slots, const VoiceDatagram& voice,
               const NetPlayerSlot& own, uint8_t muted = 0);
