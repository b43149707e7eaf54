/*
 * Saves and loads position records and point lists, and copies and trims those lists. Writing
 * passes pair with reading ones, 2 with 3 for the object reference and 4 with 5 for plain values.
 * Fields carry no tags, so both sides must keep one order.
 */
#include "ai/actions/action_records.h"

#include "ai/ai_stream.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/game_object.h"

bool CAIPositionRecord::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteObjectRef(stream, object);
      return true;
    case 3:
      object = ReadObjectRefAs<CGameObject>(stream);
      return true;
    case 4:
      WritePoint(stream, position);
      WritePoint(stream, facing);
      stream.WriteFloat(last);
      WritePoint(stream, third);
      stream.WriteFloat(first);
      stream.WriteBits(flags, 32);
      return true;
    case 5:
      // Three points, two floats and the flags take 384 bits; checking first leaves the record
      // untouched on a short stream.
      if (StreamBitsLeft(stream) < 12 * 32) return false;
      position = ReadPoint(stream);
      facing = ReadPoint(stream);
      last = stream.ReadFloat();
      third = ReadPoint(stream);
      first = stream.ReadFloat();
      flags = stream.ReadBits(32);
      return true;
    default:
      return true;
  }
}

void CopyPointList(AIPointList& to, const AIPointList& from) {
  // Clearing would empty the source if both were one list.
  if (&to == &from) return;
  to.Clear();
  for (const AIPoint& point : from) to.PushBack(point);
}

bool SerializePointList(AIPointList& list, CBitStream& stream, int pass) {
  return SerializeTripleList(pass, list, stream);
}

bool RemovePointFromList(AIPointList& list, const AIPoint& point) {
  for (CListNode<AIPoint>* node = list.Head(); node != nullptr; node = node->next) {
    // Exact comparison, so a rounded coordinate does not match.
    if (node->value.x == point.x && node->value.y == point.y && node->value.z == point.z) {
      list.RemoveNode(node);
      return true;
    }
  }
  return false;
}
