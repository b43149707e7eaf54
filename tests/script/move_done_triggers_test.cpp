// The move-done triggers away from a level: what the AI team message and the
// actions-cancelled message do to them, their conditions, and their fields
// through the value passes.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_messages.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "script/move_done_triggers.h"
#include "script_test_support.h"

namespace {

// Plays the sender's part without a level or a moving team: the helpers build the AI messages by
// hand and dispatch them to the script manager's listener, which passes them on to the triggers
// that are being watched. A test therefore adds a watcher, or schedules a callback, before it
// sends, and asks the trigger's value afterwards.
class MoveDoneTriggerTest : public ScriptCoreTest {
 protected:
  // The AI team message a finished move sends, addressed to the script
  // manager's listener.
  static void SendDone(uint32_t team, Vector3 at, int32_t kind, Vector3 facing) {
    AIMoveFormationDoneMessage message;
    message.typeId = AIMoveFormationDoneType().Id();
    message.receiver = CScriptManager::Get().ListenerId();
    message.team = team;
    message.point[0] = at.x;
    message.point[1] = at.y;
    message.point[2] = at.z;
    message.kind = kind;
    message.heading[0] = facing.x;
    message.heading[1] = facing.y;
    message.heading[2] = facing.z;
    CMessageDispatcher::Get().Dispatch(message);
  }
  static void SendCancelled() {
    AIActionsCancelledMessage message;
    message.typeId = AIActionsCancelledType().Id();
    message.receiver = CScriptManager::Get().ListenerId();
    // The triggers made here are not tied to this actor, so the cancel must leave them as they
    // are.
    message.actor = 77;
    CMessageDispatcher::Get().Dispatch(message);
  }
  // The facing most messages carry. The table's target facing (0, 0, 2) points the same way, so
  // the cosine between the two is 1.
  static constexpr Vector3 kNorth{0.0f, 0.0f, 1.0f};
};

TEST_F(MoveDoneTriggerTest, AnAnyMoveTriggerHoldsFromItsActorsFirstMessageUntilRestarted) {
  CTrigger trigger = CAIMoveActionDoneTrigger::Create(0, 0);
  CExpression* e = trigger.Get();
  // Without a watcher the trigger would not hear the message sent below.
  e->AddWatcher();
  EXPECT_FALSE(e->Evaluate(0.1f));
  SendDone(0, Vector3{30.0f, 1.0f, -40.0f}, 2, Vector3{-1.0f, 0.0f, 0.0f});
  auto* move = static_cast<CAIMoveActionDoneTrigger*>(e);
  ASSERT_TRUE(move->Received());
  EXPECT_TRUE(e->Evaluate(0.1f));
  // The trigger was made without a point, so this position can only come from the message.
  EXPECT_FLOAT_EQ(move->GetVectorA().x, 30.0f);
  EXPECT_EQ(move->LastMessage().kind, 2u);
  // An actor's cancel clears only the trigger of that actor: this one
  // (any actor, name 0) names none, so it keeps what it got.
  SendCancelled();
  EXPECT_TRUE(e->Evaluate(0.1f));
  // Restart drops the received message, so the trigger has to hear a new one before it holds
  // again.
  e->Restart();
  EXPECT_FALSE(e->Evaluate(0.1f));
  e->RemoveWatcher();
}

// Each row makes a fresh trigger, sends it one message and compares the value, so nothing received
// in one row can leak into the next.
TEST_F(MoveDoneTriggerTest, KindRadiusAndFacingDecideAsATable) {
  // The radius and min_cos columns count only where exact is false; the exact form of Create takes
  // a kind and no place or facing. min_cos is the smallest cosine between the wanted and the sent
  // facing that still passes.
  struct Case {
    const char* what;
    bool exact;
    uint32_t kind;
    float radius;
    float min_cos;
    Vector3 at;
    uint32_t message_kind;
    Vector3 facing;
    bool expected;
  };
  const Vector3 target{10.0f, 0.0f, 10.0f};
  // Distance is measured on the ground plane: offsets of 0.6 and 0.7 give about 0.92, inside the
  // radius of 1 despite 25 of height, while 0.8 and 0.8 give about 1.13, outside it. Opposite
  // facings have cosine -1, which fails even the wide limit of -0.99. The last row has cosine 0
  // against a limit of 0, so the limit itself passes.
  const Case cases[] = {
      {"exact kind, far away", true, 5, 0.0f, 0.0f, Vector3{90.0f, 0.0f, 90.0f}, 5, kNorth, true},
      {"exact kind, other kind", true, 5, CAIMoveActionDoneTrigger::kAny, CAIMoveActionDoneTrigger::kAny, target, 4,
       kNorth, false},
      {"kind 0 takes any kind", false, 0, 1.0f, CAIMoveActionDoneTrigger::kAny, target, 7, kNorth, true},
      {"within the radius, height ignored", false, 0, 1.0f, CAIMoveActionDoneTrigger::kAny,
       Vector3{10.6f, 25.0f, 10.7f}, 1, kNorth, true},
      {"outside the radius", false, 0, 1.0f, CAIMoveActionDoneTrigger::kAny, Vector3{10.8f, 0.0f, 10.8f}, 1, kNorth,
       false},
      {"any radius", false, 0, CAIMoveActionDoneTrigger::kAny, CAIMoveActionDoneTrigger::kAny,
       Vector3{500.0f, 0.0f, 0.0f}, 1, kNorth, true},
      {"opposite facing fails a cone", false, 0, CAIMoveActionDoneTrigger::kAny, -0.99f, target, 1,
       Vector3{0.0f, 0.0f, -1.0f}, false},
      {"opposite facing passes any facing", false, 0, CAIMoveActionDoneTrigger::kAny, CAIMoveActionDoneTrigger::kAny,
       target, 1, Vector3{0.0f, 0.0f, -1.0f}, true},
      {"facing at the cone's edge", false, 0, CAIMoveActionDoneTrigger::kAny, 0.0f, target, 1,
       Vector3{1.0f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    // The wanted facing has length 2 on purpose: the cosine limits only work as listed if Create
    // normalises it.
    CTrigger trigger = c.exact ? CAIMoveActionDoneTrigger::Create(0, c.kind)
                               : CAIMoveActionDoneTrigger::Create(0, target, Vector3{0.0f, 0.0f, 2.0f}, c.radius,
                                                                  c.min_cos, c.kind);
    trigger.Get()->AddWatcher();
    SendDone(0, c.at, static_cast<int32_t>(c.message_kind), c.facing);
    EXPECT_EQ(trigger.Get()->Evaluate(0.1f), c.expected) << c.what;
    trigger.Get()->RemoveWatcher();
  }
}

TEST_F(MoveDoneTriggerTest, ANamedTriggerIgnoresMessagesOfOtherOrVanishedTeamsAndUnwatchedOnesHearNothing) {
  CTrigger named = CAIMoveActionDoneTrigger::Create(CrcStringConst("Alpha"), 0);
  named.Get()->AddWatcher();
  // Handle 0 never names a team.
  SendDone(0, Vector3{0.0f, 0.0f, 0.0f}, 1, kNorth);
  EXPECT_FALSE(static_cast<CAIMoveActionDoneTrigger*>(named.Get())->Received());
  named.Get()->RemoveWatcher();
  // Name 0 would accept this sender, so the missing watcher is the one reason the message is not
  // heard.
  CTrigger unwatched = CAIMoveActionDoneTrigger::Create(0, 0);
  SendDone(0, Vector3{0.0f, 0.0f, 0.0f}, 1, kNorth);
  EXPECT_FALSE(static_cast<CAIMoveActionDoneTrigger*>(unwatched.Get())->Received());
}

TEST_F(MoveDoneTriggerTest, AFormationTriggerWithoutMembersHoldsAtOnceAndTakesTheMessageBesideItsValue) {
  // No team: no scripts and every point at the origin, so each member "stands"
  // at its point; the message does not enter the value.
  CTrigger trigger = CAIMoveFormationDoneTrigger::Create(Vector3{4.0f, 0.0f, 2.0f}, 0, 0.25f);
  auto* formation = static_cast<CAIMoveFormationDoneTrigger*>(trigger.Get());
  for (int member = 0; member < CAIMoveFormationDoneTrigger::kMembers; ++member) {
    EXPECT_EQ(formation->MemberScriptId(member), -1);
    EXPECT_FLOAT_EQ(formation->MemberPoint(member).x, 0.0f);
  }
  // Holds before any message was sent and before anyone watches, since the value comes from the
  // members' places alone.
  EXPECT_TRUE(formation->Evaluate(0.1f));
  formation->AddWatcher();
  SendDone(0, Vector3{4.0f, 0.0f, 2.0f}, 1, kNorth);
  EXPECT_TRUE(formation->Received());
  EXPECT_EQ(formation->LastMessage().kind, 1u);
  // Clears the received message; the trigger stays usable and watched.
  formation->Reset();
  EXPECT_FALSE(formation->Received());
  EXPECT_EQ(formation->TeamName(), 0u);
  formation->RemoveWatcher();
}

TEST_F(MoveDoneTriggerTest, BothTriggersKeepTheirFieldsThroughTheValuePassesAndACutStreamEndsQuietly) {
  // The facing is normalised when made: (0.6, 0, 0.8), 0.8 against a
  // message facing north, inside the cone of 0.5.
  CTrigger move = CAIMoveActionDoneTrigger::Create(0, Vector3{1.0f, 2.0f, 3.0f}, Vector3{3.0f, 0.0f, 4.0f}, 2.5f,
                                                   0.5f, 6);
  move.Get()->AddWatcher();
  CTrigger formation = CAIMoveFormationDoneTrigger::Create(Vector3{-5.0f, 0.0f, -7.5f}, 0, 1.0f);
  formation.Get()->AddWatcher();
  SendDone(0, Vector3{1.5f, 0.0f, 4.5f}, 6, kNorth);
  // The message is 0.5 and 1.5 away from the point on the ground, about 1.58 and within 2.5, and
  // its kind 6 matches.
  ASSERT_TRUE(move.Get()->Evaluate(0.1f));
  CBitBuffer buffer(4096);
  // Mode 4 writes the fields and mode 5, used below, reads them back. Both triggers share one
  // buffer, so they must be read in the order they were written.
  move.Get()->Serialize(buffer, 4);
  formation.Get()->Serialize(buffer, 4);
  const uint32_t written = buffer.GetPosition();
  buffer.SetPosition(0);
  CBitStream& stream = buffer;
  CExpression* move_copy = CAIMoveActionDoneTrigger::CreateForLoad(stream);
  const CTrigger held_move(move_copy);
  CExpression* formation_copy = CAIMoveFormationDoneTrigger::CreateForLoad(stream);
  const CTrigger held_formation(formation_copy);
  move_copy->Serialize(buffer, 5);
  formation_copy->Serialize(buffer, 5);
  // Ending at the same position shows that reading took exactly as many bits as writing produced;
  // a field missing on one side would shift all that follows.
  EXPECT_EQ(buffer.GetPosition(), written);
  auto* move_read = static_cast<CAIMoveActionDoneTrigger*>(move_copy);
  ASSERT_TRUE(move_read->Received());
  EXPECT_EQ(move_read->LastMessage().kind, 6u);
  EXPECT_FLOAT_EQ(move_read->LastMessage().position.z, 4.5f);
  EXPECT_TRUE(move_copy->Evaluate(0.1f));
  // The read radius still holds: a message 3 m off clears the value.
  move_copy->AddWatcher();
  // The original move trigger is still watched and hears this message too, which is why the cut
  // stream below starts from (4, 0, 3).
  SendDone(0, Vector3{4.0f, 0.0f, 3.0f}, 6, kNorth);
  EXPECT_FALSE(move_copy->Evaluate(0.1f));
  move_copy->RemoveWatcher();
  auto* formation_read = static_cast<CAIMoveFormationDoneTrigger*>(formation_copy);
  EXPECT_TRUE(formation_read->Received());
  EXPECT_FLOAT_EQ(formation_read->GetVectorA().z, -7.5f);
  EXPECT_EQ(formation_read->MemberScriptId(0), -1);
  // A stream cut in the middle of the fields reads what is there and stops:
  // the last message (4, 0, 3) fits, the rest of the fields do not.
  CBitBuffer cut(8);
  move.Get()->Serialize(cut, 4);
  cut.SetPosition(0);
  CExpression* partial = CAIMoveActionDoneTrigger::CreateForLoad(cut);
  const CTrigger held_partial(partial);
  partial->Serialize(cut, 5);
  EXPECT_FLOAT_EQ(static_cast<CAIMoveActionDoneTrigger*>(partial)->LastMessage().position.x, 4.0f);
  move.Get()->RemoveWatcher();
  formation.Get()->RemoveWatcher();
}

TEST_F(MoveDoneTriggerTest, AScriptWaitingOnAMoveTriggerIsCalledOnceTheMessageArrives) {
  TestScript* script = NewScript("waiter");
  CTrigger trigger = CAIMoveActionDoneTrigger::Create(0, 1);
  // Scheduling is enough to make the trigger listen: no watcher is added by hand here, yet the
  // message below arrives.
  ASSERT_NE(script->ScheduleCallback(TestScript::kOnFireCallback, trigger, 0.0f), nullptr);
  Step();
  EXPECT_EQ(script->fired, 0);
  SendDone(0, Vector3{0.0f, 0.0f, 0.0f}, 1, kNorth);
  Step();
  EXPECT_EQ(script->fired, 1);
  // The callback is handed the very expression it was scheduled on.
  EXPECT_EQ(script->fired_expression, trigger.Get());
}

// Two scripts share a name, so a lookup by name could return the first; only the saved id tells
// them apart.
TEST_F(MoveDoneTriggerTest, AFormationTriggerComesBackWithItsMembersScriptsNotAnotherOfTheSameName) {
  NewScript("twin");
  TestScript* second = NewScript("twin");
  // A saved formation trigger whose first member is the second "twin" and
  // whose second member had no script.
  CBitBuffer buffer(4096);
  // The saved form is laid out by hand and must follow the order of the trigger's own fields: five
  // flags, the team name, four floats, four script ids, then three floats for each of the four
  // member points.
  for (int bit = 0; bit < 4; ++bit) buffer.WriteBool(false);
  buffer.WriteBool(false);
  buffer.WriteBits(CrcString(0, "Alpha"), 32);
  for (int i = 0; i < 4; ++i) buffer.WriteFloat(1.0f);
  buffer.WriteBits(static_cast<uint32_t>(second->ScriptId()), 32);
  // All bits set is -1 as a signed id, meaning a member without a script.
  for (int i = 0; i < 3; ++i) buffer.WriteBits(0xFFFFFFFFu, 32);
  for (int i = 0; i < 12; ++i) buffer.WriteFloat(2.0f);
  const uint32_t written = buffer.GetPosition();
  buffer.SetPosition(0);
  CExpression* copy = CAIMoveFormationDoneTrigger::CreateForLoad(buffer);
  const CTrigger held(copy);
  copy->Serialize(buffer, 5);
  EXPECT_EQ(buffer.GetPosition(), written);
  auto* read = static_cast<CAIMoveFormationDoneTrigger*>(copy);
  EXPECT_EQ(read->MemberScriptId(0), second->ScriptId());
  EXPECT_EQ(read->MemberScriptId(1), -1);
  EXPECT_FLOAT_EQ(read->MemberPoint(3).z, 2.0f);
  // Saved again, the id is what it writes.
  CBitBuffer again(4096);
  copy->Serialize(again, 4);
  // Positions count bits: five flags, the 32-bit name and four 32-bit floats make 165, where the
  // first member's id begins.
  again.SetPosition(4 + 1 + 32 + 4 * 32);
  EXPECT_EQ(again.ReadBits(32), static_cast<uint32_t>(second->ScriptId()));
  EXPECT_EQ(again.ReadBits(32), 0xFFFFFFFFu);
}

}  // namespace
