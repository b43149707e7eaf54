/*
 * Tells whether an actor has nothing to do in a channel, leaving one action out of account. The
 * channel is turned into a range of lists, and the first action there that is neither finished nor
 * local makes the actor busy.
 */
#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"

namespace {

// The first and last list of a channel.
void ChannelLists(int channel, int& first, int& last) {
  switch (channel) {
    case kChannelTeam:
      first = 0;
      last = 1;
      return;
    case kChannelFire:
      first = 2;
      last = 3;
      return;
    case kChannelSoldier:
      first = 4;
      last = 5;
      return;
    default:
      first = 0;
      last = CAIActor::kListCount - 1;
      return;
  }
}

}  // namespace

bool CAIActor::IsIdleExcept(const CAIAction* except, int channel) const {
  // Asks about the excepted action's own channel; without such an action the code falls to the
  // default and covers every list.
  if (channel == kChannelKindCode && except != nullptr) channel = except->GetKindCode();
  int first = 0;
  int last = 0;
  ChannelLists(channel, first, last);
  const CAIActionManager& table = CAIActionManager::Get();
  for (int list = first; list <= last; ++list) {
    for (const CAIActionHandle& handle : List(list)) {
      const CAIAction* action = table.Find(handle);
      if (action == nullptr || action == except || action->IsFinished() || action->IsLocal()) continue;
      return false;
    }
  }
  return true;
}
