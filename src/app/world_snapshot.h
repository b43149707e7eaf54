#pragma once
// The whole-world snapshot: the complete state of a running level written
// into a bit stream, and its restore into the same level freshly loaded.
//
// Stream (bit packing of CBitStream, sizes in bits):
//   start tag 32 (kWorldSnapshotStartTag, the bytes "SBPS": the body's length
//   and checksum follow the tag, the threat records their sight cache's
//   time left, the AI soldiers carry the unit that last fired on them and
//   the use-cover requests their shot count; the score keeper its targets
//   with the players' keys, its action log, the factions' statistics, the
//   objectives' achieved bytes, the mission clock, end time
//   and move orders, the cores their precision kills and rating times; the default
//   script its ending, the lose behaviours their kept defeat settings; the roster its
//   records, slots and units, the spawn
//   manager its encounters, live units, queues and roster; the soldiers
//   their weapon, wounds and settle state, the AI's soldiers and teams
//   carry their own values, the factions their counts, reserves and tickets,
//   the soldiers their walk, the squads their team handles, leader, claimed
//   and reserved positions (each by a reference to its holder), the team
//   moves in formation, fire and line-of-sight actions their move sequence,
//   the team fire orders their goal and target, the projectiles their own
//   fields with the integration remainder and their bodies' spin, the smoke
//   clouds their emitter counts and every particle field exactly, the threat
//   lists their sensing state and full records, the leader records a stored
//   fire order, the objectives the counter behind their generic names, the
//   teams their casualty positions and shared idle period, the soldiers
//   their hand signals, the team moves in formation their whole request
//   and state, the soldier fire actions their whole request and state, the
//   team line-of-sight and reload actions their own fields, the static posts
//   and path walkers their watch triggers and point cursors, the soldiers
//   their voice records and the grenade throws their request, the cores
//   their shot and kill counters, the weapons their running burst's timer,
//   the AI soldiers their body facing and living ragdolls their bodies'
//   states, the soldier path actions their request's target, the humans
//   their last pose and root matrix, the line-of-sight, smart fire,
//   clear-area, cover-window, pre-bound, swap and drop actions their own
//   fields, the member soldiers their reaction triggers, action handles,
//   condition bits and target, the particle manager its level wind and
//   blast wind sources, the live explosions their whole state, the default
//   script its attacker records, the cinematics their command tracks and
//   timers, the trigger-making kinds their counters, start times and status
//   values, the voice-over reports their hint, report and indicator time,
//   the cinematic, camera-space, strike-cursor behaviours and cinematic
//   triggers their flags, ids and held units, the contact tracker its
//   marks, the team pickup action its carrier and state, the explosion,
//   boarding, cinematic-screen, player-team and casualty triggers their
//   subjects and ids, the team climb-stairs actions their request, stair
//   cells, stair point and state bits, the teams their portal-cover count and
//   the team cover-portal actions their goal, portal cells and state bits,
//   the team stack actions their stack point, facing, cell and options,
//   the pending cinematic events the polls their loads have taken, the
//   vehicles their prop fields and their chassis bodies, the physics world
//   its touching pairs with their contact points and impulses, the soldier
//   pick-up actions their approach, lift and drop fields, the medic actions
//   their casualties, replacements and timers, the save points their index
//   and records, the member soldiers the order and group a posse order put
//   aside, the soldier behaviours, group orders, popups and objectives the
//   condition they hold, and every other script the conditions it holds
//   between its callbacks (written by the script part);
//   the ambient cinematic groups their ids, times and running and waiting members;
//   the earlier "SBPR", "SBPQ", "SBPP", "SBPO", "SBPN", "SBPM", "SBPL", "SBPK", "SBPJ", "SBPI", "SBPH", "SBPG", "SBPF", "SBPE", "SBPD", "SBPC",
//   "SBPB", "SBPA", "SBOZ", "SBOY", "SBOX", "SBOW", "SBOV", "SBOU", "SBOT",
//   "SBOR",
//   "SBOQ", "SBOP", "SBOO", "SBON",
//   "SBOH", "SBOG", "SBOF", "SBOE", "SBOD", "SBOC", "SBOB", "SBOA", "SBOS"
//   and "SBO2" to "SBO9" are refused)
//   body length 32 (bits, from the difficulty to the end tag's end) and body
//   checksum 32 (CrcBuffer of the body read in 8-bit groups, most
//   significant first, a last shorter group shifted up to 8 bits)
//   difficulty 8, id width 8 (BitsForValue of the highest id), object count 32,
//   highest id 32
//   SerializeWorldState pass 0
//   object table: per object its id (id width) and flag bit (1), and for an
//     unflagged object its class index (32)
//   physics pass 0
//   for pass 2, then pass 4: SerializeWorldState, every object, physics
//   game random: the seed and generators 1 to 4 (5 x 32)
//   end tag 32 (kWorldSnapshotEndTag, the bytes "EBOS"), then byte alignment
//
// Flagged objects (those the level created while loading) keep their ids and
// are matched by id against the freshly loaded level; objects created during
// play are renumbered behind them and created again from their class.
//
// Writing changes nothing of the writer's game: the ids are renumbered only
// for the time of the write, and the id width is put back afterwards. Reading
// treats the stream as untrusted: a snapshot of another version (its start
// tag), cut short (its length) or damaged (its checksum) is refused before
// anything of the level changes; then the difficulty, the id width, the
// counts, every id and every class index are checked against the table and
// the bits that remain, and a bad snapshot is refused (false).
#include <cstdint>

class CBitStream;
class CClassTable;

inline constexpr uint32_t kWorldSnapshotStartTag = 0x53425053u;
inline constexpr uint32_t kWorldSnapshotEndTag = 0x45424F53u;

// Writes the snapshot of the running level and sets the table's
// snapshot-used flag. Unflagged objects whose class has no valid index in
// `table` cannot be created again and are left out (a reference to one reads
// back as null). False when the stream was too small to hold it all.
bool SaveWorldSnapshot(CBitStream& stream, CClassTable& table);

// Restores a snapshot into the freshly loaded level, whose objects exist and
// have been flagged (CSerializable::MarkAllObjects). Sets the table's
// snapshot-used flag. False when the snapshot is refused; objects created for
// a refused object table are destroyed again, but a refusal found later (a
// tail that passes the checksum and still does not read) leaves the level
// partly restored (WorldSnapshotLoadChangedLevel), so the caller must not play
// on in it.
bool LoadWorldSnapshot(CBitStream& stream, CClassTable& table);
// Checks a snapshot's seal at the stream's position: start tag, body length,
// end tag and body checksum. Null when it holds (the stream is then at the
// body and `body_bits` holds its length), else why it does not. Reads
// nothing of the level.
const char* WorldSnapshotSealFault(CBitStream& stream, uint32_t* body_bits);
// Whether the last LoadWorldSnapshot got as far as changing the level.
bool WorldSnapshotLoadChangedLevel();

// Writes the body length and checksum of the snapshot that starts at bit
// `start` of the stream, over a body of `body_bits` (the writer does this
// itself; a tool that edits a snapshot seals it again). False when the
// stream does not hold that many bits.
bool SealWorldSnapshot(CBitStream& stream, uint32_t start, uint32_t body_bits);
// Bits from a snapshot's start to its body: tag, length and checksum.
inline constexpr uint32_t kWorldSnapshotSealBits = 96;

// Calls the subsystems' serialisers for one pass in their fixed order.
bool SerializeWorldState(CBitStream& stream, int pass);

// True while LoadWorldSnapshot runs; the cinematic player defers the triggers
// it binds meanwhile.
bool IsWorldSnapshotLoading();
