/*
 * Tests message delivery from type ids up to the program's dispatcher. Static message types get
 * their ids from a fixed table. A handler ties an owner to one type and is found by receiver id
 * and type, while a listener forwards messages to a list of other ids. Messages are delivered at
 * once by Dispatch, or wait in a byte ring or a delayed queue until Update moves the clock. The
 * byte ring and the handler table are also tested alone, with sizes small enough to count by hand.
 * The unique id and startup tests work on process-wide state, so the id test resets it before it
 * counts.
 */
#include "core/messages/message_dispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/messages/init_message_dispatcher.h"
#include "core/messages/message_type.h"
#include "core/messages/unique_id.h"
#include "core/text/crc_string.h"

namespace {

// The plain message of these tests. Its value tells messages apart once they have arrived, so the
// order of delivery can be compared as a list of numbers.
struct SmallMessage : CMessage {
  uint32_t value = 0;
};
// The ring adds 8 bytes to each payload, so a 32-byte message takes a 40-byte record. The dispatch
// limit test sizes its ring with that 40; a larger message would fill it before 2000 posts.
static_assert(sizeof(SmallMessage) == 32);

// Holds a pointer, so its size depends on the platform. The size check for id 29 therefore
// compares with sizeof and not with a fixed number.
struct PointerMessage : CMessage {
  const char* text = nullptr;
  uint32_t value = 0;
};

// Declared out of table order on purpose: ids follow the table, not the
// order of construction.
CMessageType g_type34("NearShotMessage", 56);
// The type that the handlers in these tests bind to. Its table position, 43, is the last entry,
// and its declared size is that of SmallMessage, which the handler methods cast to.
CMessageType g_type43("SoldierWordMessageC", sizeof(SmallMessage));
CMessageType g_type29("HudRecordMessage", sizeof(PointerMessage));
CMessageType g_zeta("test.zeta", sizeof(SmallMessage));
CMessageType g_alpha("test.alpha", sizeof(SmallMessage));

// A message target with a settable id and a settable answer. The handler asks MessageReceiverId
// for the key when its registration is processed, so the id may be set after RegisterHandler but
// must be set before ProcessPending or the first Dispatch.
struct Owner {
  uint32_t id = 0;
  int answer = 4;
  std::vector<uint32_t> received;
  uint32_t MessageReceiverId() const { return id; }
  // Stores the value before answering, so a test sees who was asked even when the answer lets the
  // message travel on. The returned answer becomes the status of a direct Dispatch. The cast holds
  // because the handlers are bound to g_type43 and refuse other types.
  int OnSmall(CMessage& m) {
    received.push_back(static_cast<SmallMessage&>(m).value);
    return answer;
  }
};

// Builds a message addressed to one receiver. The due and expiry times keep their defaults, and
// with the default expiry a message does not run out: one posted at time 500 is still delivered at
// 600.
SmallMessage Small(uint32_t receiver, uint32_t value) {
  SmallMessage m;
  m.receiver = receiver;
  m.typeId = g_type43.Id();
  m.value = value;
  return m;
}

// Gives each test a dispatcher with the startup configuration and owns the memory of its handler
// table. Tests that need another ring size or queue capacity call Init again with a changed
// configuration.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Init(kStartupDispatcherConfig)); }
  bool Init(const MessageDispatcherConfig& config) {
    // Counts in 16-byte blocks: the startup configuration needs 32768 bytes, which makes 2048
    // blocks. The division loses nothing as long as MemoryNeeded returns a multiple of 16.
    memory.assign(CMessageDispatcher::MemoryNeeded(config) / 16, {});
    return dispatcher.Init(config, memory.data(), memory.size() * 16);
  }
  // Makes an owner with one handler of the first type, bound.
  std::unique_ptr<TMessageHandler<Owner>> Bound(Owner& owner, uint32_t id) {
    // The id has to be in place before ProcessPending below, because a handler whose owner still
    // has id 0 is dropped there. The caller must keep the returned handler, since destroying it
    // removes the binding.
    owner.id = id;
    auto handler = std::make_unique<TMessageHandler<Owner>>(&owner, g_type43, &Owner::OnSmall);
    dispatcher.RegisterHandler(*handler);
    dispatcher.ProcessPending();
    return handler;
  }

  // Carries the alignment in the element type, so the vector's storage starts on a 16-byte
  // boundary without adjusting the pointer by hand.
  struct alignas(16) Block {
    unsigned char bytes[16];
  };
  // Declared before the dispatcher and so destroyed after it: the handler table inside this memory
  // stays valid while the dispatcher is torn down.
  std::vector<Block> memory;
  CMessageDispatcher dispatcher;
};

TEST(MessageTypes, IdsFollowTheOrderedTable) {
  EXPECT_EQ(g_type43.Id(), 43u);
  EXPECT_EQ(g_type29.Id(), 29u);
  EXPECT_EQ(g_type34.Id(), 34u);
  // Each table entry is named after what it carries.
  const char* names[kMessageTypeTableCount] = {
      "ActionsCancelledMessage", "HealthStateMessage", "UnitEventMessage", "MapActionMessage", "FireOrderMessage",
      "TeamMoveOrderMessage", "TeamCancelOrderMessage", "GrenadeThrowOrderMessage", "SmartFireMessage",
      "TeamTakeCoverMessage", "TeamFaceMessage", "TeamStopCinematicMessage", "ReviveMessage", "TeamHealthMessage",
      "TeamSplitMessage", "ForceReloadMessage", "PrecisionShotMessage", "PosseMoveMessage", "AimDirectionMessage",
      "VoiceOverEventMessage", "UnitPickedUpMessage", "AIUnitEventMessage", "AITeamMessage", "UnitRegisteredMessage",
      "UnitRemovedMessage", "SoldierWordMessageA", "SoldierWordMessageB", "HealthChangeMessage", "HudRecordMessage",
      "TalkToTargetMessage", "SoldierClipMessage", "UnitSignalMessage", "UnitReportMessage", "NearShotMessage",
      "TeamReportMessage", "GrenadeThrownMessage", "ScriptEventMessage", "StartQueuedCinematicMessage",
      "ScriptObjectQueryMessage", "OwnerQueryMessage", "ScriptWordMessage", "ScriptRecordMessage",
      "SoldierWordMessageC"};
  for (uint32_t id = 1; id <= kMessageTypeTableCount; ++id) EXPECT_STREQ(MessageTypeTableName(id), names[id - 1]) << id;
  EXPECT_EQ(MessageTypeTableName(44), nullptr);
  // Names outside the table come after it, ordered by name hash (other
  // subsystems declare such types too).
  const bool zetaFirst = CrcString(0, "test.zeta") < CrcString(0, "test.alpha");
  EXPECT_GT(g_zeta.Id(), kMessageTypeTableCount);
  EXPECT_GT(g_alpha.Id(), kMessageTypeTableCount);
  EXPECT_EQ(g_zeta.Id() < g_alpha.Id(), zetaFirst);
  // Sizes: the declared struct's, else the table's.
  EXPECT_EQ(MessageTypeSize(43), sizeof(SmallMessage));
  // The game's one declaration of entry 1 keeps the table's size.
  EXPECT_EQ(MessageTypeSize(1), 32u);
  EXPECT_EQ(MessageTypeSize(29), sizeof(PointerMessage));
  EXPECT_EQ(MessageTypeSize(20), 68u);
  EXPECT_EQ(MessageTypeSize(42), 72u);
  EXPECT_EQ(MessageTypeSize(0), 0u);
  EXPECT_EQ(MessageTypeSize(1000), 0u);
  // A type declared after the ids were fixed takes the next counter value.
  const uint32_t next = MessageTypeCounter();
  // The table takes ids 1 to 43 and the two test types take two more, so the counter stands at 46
  // or higher, depending on how many other types are linked in.
  EXPECT_GE(next, 46u);
  CMessageType late("test.late", 40);
  EXPECT_EQ(late.Id(), next);
  EXPECT_EQ(MessageTypeSize(next), 40u);
  EXPECT_EQ(MessageTypeCounter(), next + 1);
}

// One byte of the ring stays unused, so that a full ring differs from an empty one, where both
// positions are equal. A 4096-byte ring therefore offers 4095 bytes, and 4095 - 4080 leaves the
// free run of 15.
TEST(ByteRing, ThirtyTwoByteMessagesFillA4096ByteRing) {
  CByteRing ring;
  ASSERT_TRUE(ring.SetSize(4096));
  const unsigned char payload[32] = {};
  int accepted = 0;
  while (ring.Push(payload, 32)) ++accepted;
  EXPECT_EQ(accepted, 102);  // 102 * 40 = 4080 <= 4095; 4120 is not
  EXPECT_EQ(ring.WriteOffset(), 4080u);
  EXPECT_EQ(ring.RecordCount(), 102u);
  EXPECT_EQ(ring.BytesInUse(), 4080u);
  // The read position is at the base: nothing wraps over the oldest record.
  EXPECT_EQ(ring.ReadOffset(), 0u);
  EXPECT_EQ(ring.LargestFreeRun(), 15u);
}

TEST(ByteRing, RecordsWrapToTheBaseAndKeepTheirOrder) {
  CByteRing ring;
  ASSERT_TRUE(ring.SetSize(100));
  uint32_t values[8] = {};
  // Distinct values make the records recognisable. A push copies 12 bytes, which is three
  // elements, so eight elements are needed for the 11-byte push that starts at index 5 to stay
  // inside the array.
  for (uint32_t i = 0; i < 8; ++i) values[i] = 100 + i;
  // 4 records of 20 bytes (payload 12) fill 80 of 99 bytes.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ring.Push(&values[i], 12));
  EXPECT_FALSE(ring.Push(&values[4], 12));  // read at the base: refused, not wrapped
  ring.Pop();
  ring.Pop();  // read at 40
  // Two free stretches exist now: 19 usable bytes behind the write position at 80, and 39 in front
  // of the read position at 40. The larger one counts, because a record is never split across the
  // end.
  EXPECT_EQ(ring.LargestFreeRun(), 39u);
  ASSERT_TRUE(ring.Push(&values[4], 12));  // 19 bytes left at the end: starts at the base
  EXPECT_EQ(ring.WriteOffset(), 20u);
  EXPECT_EQ(ring.LargestFreeRun(), 19u);   // read - write - 1
  EXPECT_FALSE(ring.Push(&values[5], 12)); // needs 20, the gap has 19
  // 11 bytes of payload and 8 of header move the write position from 20 to 39, one short of the
  // read position at 40. Even an empty payload needs 8 bytes, so the next push fails.
  ASSERT_TRUE(ring.Push(&values[5], 11));  // 19 fits exactly
  EXPECT_FALSE(ring.Push(&values[6], 0));  // the last byte stays free
  std::vector<uint32_t> order;
  while (!ring.Empty()) {
    uint32_t length = 0;
    const uint8_t* data = ring.Oldest(length);
    uint32_t v;
    std::memcpy(&v, data, sizeof v);
    order.push_back(v);
    ring.Pop();
  }
  // The records at 40 and 60 come out before the two at the base, so reading follows the wrap in
  // the order of pushing.
  EXPECT_EQ(order, (std::vector<uint32_t>{102, 103, 104, 105}));
  EXPECT_EQ(ring.ReadOffset(), 0u);  // emptied: both at the base
  EXPECT_EQ(ring.WriteOffset(), 0u);
}

TEST(ByteRing, SizingAndResizing) {
  CByteRing ring;
  const uint32_t value = 7;
  EXPECT_FALSE(ring.Push(&value, 4));  // no storage
  // A size below the minimum is raised to 32 instead of being refused.
  ASSERT_TRUE(ring.SetSize(4));
  EXPECT_EQ(ring.Size(), 32u);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(ring.Push(&value, 4));
  ring.Pop();
  // Needs 20 bytes. The write position is at 24 of 32 and the read position at 12, which leaves 7
  // usable bytes at the end and 11 at the base.
  EXPECT_FALSE(ring.Push(&value, 12));  // neither behind the write position nor before the read
  ASSERT_TRUE(ring.Push(&value, 2));    // 10 bytes fit before the read position
  EXPECT_EQ(ring.RecordCount(), 2u);
  // The 22 bytes in use, 12 for the older record and 10 for the wrapped one, do not fit into 16.
  // After the refusal the ring still holds both.
  EXPECT_FALSE(ring.Resize(16));
  ASSERT_TRUE(ring.Resize(64));
  EXPECT_EQ(ring.Size(), 64u);
  // Resizing lays the records out again from the base, oldest first, so the wrap is gone and the
  // lengths come out as 4 and then 2.
  EXPECT_EQ(ring.ReadOffset(), 0u);
  EXPECT_EQ(ring.BytesInUse(), 22u);
  uint32_t length = 0;
  ring.Oldest(length);
  EXPECT_EQ(length, 4u);  // the older record first
  ring.Pop();
  ring.Oldest(length);
  EXPECT_EQ(length, 2u);
  EXPECT_FALSE(ring.Push(&value, 1000));
}

TEST(HandlerTable, SizingFullTableAndEraseKeepsProbeRuns) {
  // A slot takes 16 bytes, so these are 2048 slots. The requests below show both limits: at least
  // 4 slots, which is 64 bytes, and at most 0x1000000 slots however large the request.
  EXPECT_EQ(CMessageDispatcher::MemoryNeeded(kStartupDispatcherConfig), 32768u);
  EXPECT_EQ(CHandlerTable::BytesFor(0), 64u);
  EXPECT_EQ(CHandlerTable::BytesFor(0xFFFFFFFFu), 0x1000000u * 16u);

  alignas(16) unsigned char block[64];
  CHandlerTable table;
  ASSERT_TRUE(table.Init(block, sizeof block));
  EXPECT_EQ(table.Capacity(), 4u);
  // Four distinct handler addresses, only compared, never called.
  alignas(CMessageHandler) unsigned char handlers[4 * sizeof(CMessageHandler)];
  auto* h = reinterpret_cast<CMessageHandler*>(handlers);
  EXPECT_TRUE(table.Insert(1, 1, h));
  EXPECT_TRUE(table.Insert(2, 1, h + 1));
  EXPECT_TRUE(table.Insert(3, 1, h + 2));
  EXPECT_FALSE(table.Insert(4, 1, h));     // one slot stays empty
  // The room check comes before the search for the key, so a table with one empty slot left
  // refuses even to rebind {1, 1}. The empty slot is needed to end a probe for a missing key.
  EXPECT_FALSE(table.Insert(1, 1, h + 3)); // even for a present key
  EXPECT_FALSE(table.Init(block, 63));     // fewer than 4 slots
  // A second Init over the same block empties the table, so the part below starts without the
  // three entries.
  ASSERT_TRUE(table.Init(block, sizeof block));

  // Keys sharing a home slot: erasing the first keeps the second findable.
  std::vector<std::pair<uint32_t, uint32_t>> keys;
  // Computes the home slot as the table does, for type 1 and receiver 0 with a mask of 3 for four
  // slots. 69069 leaves 1, so home is slot 1.
  const uint32_t home = (1u * 69069u + 0u * 475559465u) & 3u;
  for (uint32_t r = 0; keys.size() < 2; ++r) {
    // The receiver factor also leaves 1 modulo 4, so the slot moves by one with each receiver.
    // Receivers 0 and 4 are the first two to share slot 1.
    if (((1u * 69069u + r * 475559465u) & 3u) == home) keys.emplace_back(r, 1u);
  }
  ASSERT_TRUE(table.Insert(keys[0].first, 1, h));
  ASSERT_TRUE(table.Insert(keys[1].first, 1, h + 1));
  // With a handler given, Erase removes the entry only if it is bound to that handler. A handler
  // that goes away therefore can't remove another one's binding.
  EXPECT_FALSE(table.Erase(keys[0].first, 1, h + 1));  // bound to another handler
  EXPECT_TRUE(table.Erase(keys[0].first, 1));
  EXPECT_EQ(table.Find(keys[1].first, 1), h + 1);
  // Leaving the erased slot empty would end the probe for the second key too early, so the second
  // entry moves into it.
  EXPECT_EQ(table.SlotAt(home).handler, h + 1);  // moved back to its home
  EXPECT_EQ(table.Find(keys[0].first, 1), nullptr);
  EXPECT_EQ(table.Count(), 1u);
}

TEST_F(DispatcherTest, StatusesOfImmediateDelivery) {
  SmallMessage m = Small(77, 1);
  EXPECT_EQ(dispatcher.Dispatch(m), kMessageNoReceiver);

  Owner owner;
  auto handler = Bound(owner, 10);
  m = Small(10, 5);
  EXPECT_EQ(dispatcher.Dispatch(m), 4);
  EXPECT_EQ(owner.received, (std::vector<uint32_t>{5}));

  m.expiryTime = 100;
  // The expiry time itself is already too late: the message is delivered at 99 and no longer at
  // 100. The count of 2 below comes from the first delivery and the one at 99.
  dispatcher.Update(99);
  EXPECT_EQ(dispatcher.Dispatch(m), 4);
  dispatcher.Update(100);  // now >= expiry
  EXPECT_EQ(dispatcher.Dispatch(m), kMessageNotTaken);
  EXPECT_EQ(owner.received.size(), 2u);

  // A handler asked about another type refuses it.
  SmallMessage other = Small(10, 9);
  other.typeId = g_type34.Id();
  // Handle checks the type itself. Through the dispatcher the message does not get that far,
  // because the lookup uses receiver and type together.
  EXPECT_EQ(handler->Handle(other), kMessageWrongType);
  EXPECT_EQ(dispatcher.Dispatch(other), kMessageNoReceiver);  // no binding for {10, 34}
}

TEST_F(DispatcherTest, HandlersBindOnlyWhenPendingRegistrationsAreProcessed) {
  Owner owner;
  TMessageHandler<Owner> handler(&owner, g_type43, &Owner::OnSmall);
  dispatcher.RegisterHandler(handler);  // as from a constructor: no id yet
  owner.id = 20;
  EXPECT_EQ(dispatcher.PendingCount(), 1u);
  EXPECT_EQ(dispatcher.HandlerTable().Count(), 0u);
  // An immediate delivery processes the pending registrations first.
  SmallMessage m = Small(20, 3);
  EXPECT_EQ(dispatcher.Dispatch(m), 4);
  EXPECT_EQ(dispatcher.PendingCount(), 0u);
  EXPECT_EQ(handler.Id(), 20u);

  // A handler whose owner has no id yet is dropped when processed.
  Owner nobody;
  TMessageHandler<Owner> orphan(&nobody, g_type43, &Owner::OnSmall);
  dispatcher.RegisterHandler(orphan);
  dispatcher.ProcessPending();
  // The count stays at 1 because id 0 means that the owner has no id; the counters of MakeUniqueId
  // start at 1.
  EXPECT_EQ(dispatcher.HandlerTable().Count(), 1u);

  dispatcher.UnregisterHandler(handler, g_type43.Id());
  EXPECT_EQ(dispatcher.Dispatch(m), kMessageNoReceiver);
}

TEST(DispatcherSetUp, RegistrationsMadeBeforeTheTableExistsBindOnceItDoes) {
  // The table's memory outlives the dispatcher and the handler.
  std::vector<unsigned char> memory(CMessageDispatcher::MemoryNeeded(kStartupDispatcherConfig) + 16);
  CMessageDispatcher early;
  Owner owner;
  owner.id = 77;
  TMessageHandler<Owner> handler(&owner, g_type43, &Owner::OnSmall);
  early.RegisterHandler(handler);
  early.ProcessPending();  // no table yet: the registration waits
  EXPECT_EQ(early.PendingCount(), 1u);
  // Skips to the next 16-byte boundary: an address ending in 8 moves on by 8. The outer modulo
  // turns a step of 16 into 0 for an address that is aligned already. The 16 extra bytes of the
  // vector cover the largest step of 15.
  void* aligned = memory.data() + (16 - reinterpret_cast<uintptr_t>(memory.data()) % 16) % 16;
  ASSERT_TRUE(early.Init(kStartupDispatcherConfig, aligned, memory.size() - 16));
  SmallMessage message = Small(77, 5);
  EXPECT_EQ(early.Dispatch(message), 4);
  EXPECT_EQ(owner.received, (std::vector<uint32_t>{5}));
}

TEST_F(DispatcherTest, DestroyedHandlersAndReceiversLeaveNoBinding) {
  Owner owner;
  {
    // Both objects end with this block, and their destructors take the bindings out of the
    // dispatcher, which outlives them.
    auto handler = Bound(owner, 30);
    CMessageListener listener;
    ASSERT_TRUE(dispatcher.RegisterReceiver(listener, 31));
    EXPECT_EQ(dispatcher.FindReceiver(31), &listener);
  }
  EXPECT_EQ(dispatcher.HandlerTable().Count(), 0u);
  EXPECT_EQ(dispatcher.FindReceiver(31), nullptr);
  SmallMessage m = Small(30, 1);
  EXPECT_EQ(dispatcher.Dispatch(m), kMessageNoReceiver);
}

TEST_F(DispatcherTest, ReceiverForwardsInOrderOfItsList) {
  Owner a, b, c;
  auto ha = Bound(a, 41);
  auto hb = Bound(b, 42);
  auto hc = Bound(c, 43);
  CMessageListener group;
  ASSERT_TRUE(dispatcher.RegisterReceiver(group, 40));
  CMessageListener second;
  EXPECT_FALSE(dispatcher.RegisterReceiver(second, 40));  // the first receiver stays
  // The second argument chooses the end of the list: true puts the id in front, false at the back.
  // Adding 43 at the back, 42 and 41 in front and 99 at the back gives 41, 42, 43, 99.
  group.Subscribe(43, false);
  group.Subscribe(42, true);
  group.Subscribe(41, true);
  group.Subscribe(99, false);  // nobody: status 1 changes nothing
  EXPECT_EQ(group.ForwardList(), (std::vector<uint32_t>{41, 42, 43, 99}));

  // An answer of 3 lets the message go on to the next id, and 4 ends the forwarding. So a and b
  // are asked, c is not, and b's 4 becomes the result.
  a.answer = b.answer = c.answer = 3;
  b.answer = 4;
  SmallMessage m = Small(40, 8);
  EXPECT_EQ(dispatcher.Dispatch(m), 4);
  EXPECT_EQ(a.received.size(), 1u);
  EXPECT_EQ(b.received.size(), 1u);
  EXPECT_TRUE(c.received.empty());

  b.answer = 3;
  // Built anew for each Dispatch, because forwarding overwrites the receiver and a second use of
  // the same message would miss the group.
  m = Small(40, 9);
  EXPECT_EQ(dispatcher.Dispatch(m), kMessagePassedOn);
  EXPECT_EQ(c.received, (std::vector<uint32_t>{9}));

  group.MoveToBack(41);
  group.MoveToFront(99);
  group.MoveToFront(1234);  // not in the list: nothing
  EXPECT_EQ(group.ForwardList(), (std::vector<uint32_t>{99, 42, 43, 41}));
  group.Unsubscribe(42);
  // The remaining list is 99, 43, 41. Nobody answers for 99 and the other two return 2, so the
  // result is the same as for a listener with an empty list.
  a.answer = c.answer = 2;
  // Forwarding readdresses the message: the receiver is now the last id tried.
  EXPECT_EQ(m.receiver, 99u);
  m = Small(40, 10);
  EXPECT_EQ(dispatcher.Dispatch(m), kMessageNotTaken);

  CMessageListener empty;
  ASSERT_TRUE(dispatcher.RegisterReceiver(empty, 50));
  m = Small(50, 1);
  EXPECT_EQ(dispatcher.Dispatch(m), kMessageNotTaken);
}

// Each listener forwards to the other, so following the lists alone would never finish. Dispatch
// has to return here by itself, and with the status of a message that nobody took.
TEST_F(DispatcherTest, ForwardingCycleEndsAsNotTaken) {
  CMessageListener first, second;
  ASSERT_TRUE(dispatcher.RegisterReceiver(first, 60));
  ASSERT_TRUE(dispatcher.RegisterReceiver(second, 61));
  first.Subscribe(61, false);
  second.Subscribe(60, false);
  SmallMessage m = Small(60, 1);
  EXPECT_EQ(dispatcher.Dispatch(m), kMessageNotTaken);
}

TEST_F(DispatcherTest, RingDeliveryIsBoundedByTheDispatchLimit) {
  MessageDispatcherConfig config = kStartupDispatcherConfig;
  // Room for exactly 2000 records of 40 bytes, plus the one byte that the ring keeps free. Without
  // the extra byte the last post in the loop would fail.
  config.ringBytes = 2000 * 40 + 1;
  ASSERT_TRUE(Init(config));
  Owner owner;
  auto handler = Bound(owner, 70);
  for (uint32_t i = 0; i < 2000; ++i) {
    // The message ends with each round of the loop, yet the values arrive later in order, so Post
    // must have copied it into the ring.
    SmallMessage m = Small(70, i);
    ASSERT_TRUE(dispatcher.Post(m)) << i;
  }
  SmallMessage extra = Small(70, 0);
  EXPECT_FALSE(dispatcher.Post(extra));  // full
  dispatcher.Update(1);
  // A limit of 1000 lets 999 records through per Update, and the rest wait for the next one: 999,
  // then 1998, then the last 2 of the 2000.
  EXPECT_EQ(owner.received.size(), 999u);
  dispatcher.Update(2);
  EXPECT_EQ(owner.received.size(), 1998u);
  dispatcher.Update(3);
  EXPECT_EQ(owner.received.size(), 2000u);
  for (uint32_t i = 0; i < 2000; ++i) ASSERT_EQ(owner.received[i], i);
  EXPECT_TRUE(dispatcher.Ring().Empty());
}

TEST_F(DispatcherTest, PostingStampsTimeAndDeliversOnUpdateOnly) {
  Owner owner;
  auto handler = Bound(owner, 80);
  dispatcher.Update(500);
  SmallMessage m = Small(80, 1);
  ASSERT_TRUE(dispatcher.Post(m));
  // Post writes the current time into the caller's message as well, not just into the copy in the
  // ring.
  EXPECT_EQ(m.postTime, 500u);
  EXPECT_TRUE(owner.received.empty());

  // An expired record in the ring is dropped unread.
  SmallMessage old = Small(80, 2);
  old.expiryTime = 600;
  ASSERT_TRUE(dispatcher.Post(old));
  dispatcher.Update(600);
  EXPECT_EQ(owner.received, (std::vector<uint32_t>{1}));

  SmallMessage unknown = Small(80, 3);
  unknown.typeId = 999;
  // The type must be known when a message is posted, whereas a receiver need not exist until
  // delivery.
  EXPECT_FALSE(dispatcher.Post(unknown));
  EXPECT_FALSE(dispatcher.PostDelayed(unknown));
}

// Posts a follow-up message from inside a delivery.
struct Relay {
  uint32_t id = 0;
  CMessageDispatcher* dispatcher = nullptr;
  std::vector<uint32_t> received;
  uint32_t MessageReceiverId() const { return id; }
  int On(CMessage& m) {
    auto& s = static_cast<SmallMessage&>(m);
    received.push_back(s.value);
    // Stops the chain at 3. Posting without such a bound would keep adding to the ring while it is
    // being drained.
    if (s.value < 3) {
      SmallMessage next = Small(id, s.value + 1);
      dispatcher->Post(next);
    }
    return 4;
  }
};

TEST_F(DispatcherTest, MessagesPostedDuringDeliveryJoinTheSameDrain) {
  Relay relay;
  relay.id = 90;
  relay.dispatcher = &dispatcher;
  TMessageHandler<Relay> handler(&relay, g_type43, &Relay::On);
  dispatcher.RegisterHandler(handler);
  SmallMessage m = Small(90, 0);
  ASSERT_TRUE(dispatcher.Post(m));
  dispatcher.Update(1);
  EXPECT_EQ(relay.received, (std::vector<uint32_t>{0, 1, 2, 3}));
}

TEST_F(DispatcherTest, DelayedMessagesArriveInDueOrder) {
  Owner owner;
  auto handler = Bound(owner, 100);
  dispatcher.Update(10);
  const uint32_t dues[] = {50, 20, 1, 40, 20, 10};  // 10 is due already: posted at once
  for (uint32_t i = 0; i < 6; ++i) {
    // The value repeats the due time, so the received list reads directly as the order of due
    // times.
    SmallMessage m = Small(100, dues[i]);
    m.dueTime = dues[i];
    ASSERT_TRUE(dispatcher.PostDelayed(m));
  }
  EXPECT_EQ(dispatcher.DelayedCount(), 4u);  // 50, 20, 40, 20 wait; 1 and 10 are due
  EXPECT_EQ(dispatcher.DelayedCount() + dispatcher.Ring().RecordCount(), 6u);
  dispatcher.Update(20);
  // The 1 and 10 were due when posted at time 10 and waited in the ring. Both messages due at 20
  // follow, because a due time equal to the current time counts as reached.
  EXPECT_EQ(owner.received, (std::vector<uint32_t>{1, 10, 20, 20}));
  EXPECT_FALSE(dispatcher.DispatchNextDelayed());  // 40 is not due
  dispatcher.Update(45);
  EXPECT_EQ(owner.received.back(), 40u);
  dispatcher.Update(1000);
  EXPECT_EQ(owner.received.back(), 50u);
  EXPECT_EQ(dispatcher.DelayedCount(), 0u);
}

TEST_F(DispatcherTest, DueTimeOneDoesNotDisturbTheQueue) {
  // Due 1 gives the highest priority, equal to the queue's sentinel.
  Owner owner;
  auto handler = Bound(owner, 110);
  SmallMessage later = Small(110, 5);
  later.dueTime = 5;
  SmallMessage first = Small(110, 1);
  first.dueTime = 1;
  // The later message goes in first, so the one due at 1 has to pass it in the queue. The clock
  // still stands at 0, which keeps both of them waiting.
  ASSERT_TRUE(dispatcher.PostDelayed(later));
  ASSERT_TRUE(dispatcher.PostDelayed(first));
  dispatcher.Update(1);
  EXPECT_EQ(owner.received, (std::vector<uint32_t>{1}));
  EXPECT_FALSE(dispatcher.DispatchNextDelayed());
  dispatcher.Update(5);
  EXPECT_EQ(owner.received, (std::vector<uint32_t>{1, 5}));
}

TEST_F(DispatcherTest, FullDelayedQueueDropsAndShutdownEmpties) {
  MessageDispatcherConfig config = kStartupDispatcherConfig;
  // With a capacity of 6 the queue takes 5 messages, and the sixth is refused although its
  // receiver and type are no different.
  config.delayedCapacity = 6;
  ASSERT_TRUE(Init(config));
  for (uint32_t i = 0; i < 5; ++i) {
    SmallMessage m = Small(1, i);
    m.dueTime = 100 + i;
    ASSERT_TRUE(dispatcher.PostDelayed(m)) << i;
  }
  SmallMessage m = Small(1, 9);
  m.dueTime = 200;
  EXPECT_FALSE(dispatcher.PostDelayed(m));  // count < capacity - 1 no longer holds
  EXPECT_EQ(dispatcher.DelayedCount(), 5u);

  SmallMessage posted = Small(1, 1);
  ASSERT_TRUE(dispatcher.Post(posted));
  dispatcher.Shutdown();
  EXPECT_EQ(dispatcher.DelayedCount(), 0u);
  EXPECT_TRUE(dispatcher.Ring().Empty());
  EXPECT_FALSE(dispatcher.IsInitialised());
}

TEST_F(DispatcherTest, TheNextUseAfterAShutdownOpensTheQueuesAgain) {
  // A level teardown shuts the dispatcher; the next level's processing (or a
  // frame's) opens it again with the ring it had, empty.
  dispatcher.Shutdown();
  ASSERT_FALSE(dispatcher.IsInitialised());
  dispatcher.ProcessPending();
  EXPECT_TRUE(dispatcher.IsInitialised());
  EXPECT_TRUE(dispatcher.Ring().Empty());
  EXPECT_EQ(dispatcher.Ring().Size(), kStartupDispatcherConfig.ringBytes);
  SmallMessage posted = Small(1, 1);
  EXPECT_TRUE(dispatcher.Post(posted));
  EXPECT_FALSE(dispatcher.Ring().Empty());
}

TEST(UniqueIds, NamespacesCountFromOne) {
  ResetUniqueIds();
  uint32_t id = 0;
  // Only the top 8 bits of the source choose the namespace, so the 123 has no effect. Each
  // namespace has its own counter: the later call with 5u << 24 continues with 83886082 although
  // default ids were made in between.
  EXPECT_EQ(MakeUniqueId(id, 5u << 24 | 123), 5u * (1u << 24) + 1);
  EXPECT_EQ(id, 83886081u);
  EXPECT_EQ(MakeUniqueId(id, kDefaultIdSource), 1u);
  // A source of -1 draws from the same default counter as kDefaultIdSource, hence 2 and not 1.
  EXPECT_EQ(MakeUniqueId(id, static_cast<uint32_t>(-1)), 2u);
  EXPECT_EQ(MakeUniqueId(id, 5u << 24), 83886082u);
  SetDefaultIdNamespace(7u << 24);
  EXPECT_EQ(MakeUniqueId(id, kDefaultIdSource), (7u << 24) + 1);
  // Sets the last id used, not the next one: after 500 comes 501. The namespace is taken from the
  // top bits of the value.
  SetUniqueIdCounter((7u << 24) + 500);
  EXPECT_EQ(MakeUniqueId(id, kDefaultIdSource), (7u << 24) + 501);

  CIdRegistry& registry = CIdRegistry::Get();
  registry.Clear();
  EXPECT_TRUE(registry.Insert(10, 111));
  // A duplicate key is refused and the first value stays. Find answers 0 for an unknown id, so a
  // stored 0 could not be told from a missing entry.
  EXPECT_FALSE(registry.Insert(10, 222));
  EXPECT_EQ(registry.Find(10), 111u);
  EXPECT_EQ(registry.Find(11), 0u);
  const uint32_t made = registry.AllocateAndInsert(3u << 24, 333);
  EXPECT_EQ(made, (3u << 24) + 1);
  EXPECT_EQ(registry.Find(made), 333u);
  // The registry and the counters are shared by the whole process, so they are emptied again for
  // whatever runs next.
  registry.Clear();
  ResetUniqueIds();
  const uint32_t first = CMessageDispatcher::NextSequence();
  const uint32_t second = CMessageDispatcher::NextSequence();
  EXPECT_EQ(second, first + 1);
}

// Checks the one shared dispatcher and not a local one. The 2048 slots match the 32768 bytes that
// the startup configuration asks for, and the clock reads 0 until the first Update.
TEST(MessageDispatcherStartup, InitialisesTheProgramDispatcher) {
  ASSERT_TRUE(InitMessageDispatcher());
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  EXPECT_TRUE(dispatcher.IsInitialised());
  EXPECT_EQ(dispatcher.Ring().Size(), 4096u);
  EXPECT_EQ(dispatcher.HandlerTable().Capacity(), 2048u);
  EXPECT_EQ(dispatcher.DispatchLimit(), 1000u);
  EXPECT_EQ(dispatcher.Now(), 0u);
}

}  // namespace
