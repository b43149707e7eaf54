// Debug-console command of the behaviours that man posts and move units:
//   Script.Posts   every static post (unit, target, target and fire modes,
//                  cycles, shots left, point cursor, pending callbacks) and
//                  every path walker and move-and-fire (unit, path or
//                  point, point index, finished)
#include "script/npc/post_console.h"

#include "core/debug/console.h"
#include "script/npc/move_along_path.h"
#include "script/npc/move_and_fire.h"
#include "script/npc/static_post.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

// Prefers the id of the live unit and falls back to the unit value held by the behaviour while no
// core is known.
uint32_t UnitOf(const CNPCBehavior& behaviour) {
  return behaviour.UnitCore() != nullptr ? behaviour.UnitCore()->entity_id : behaviour.Unit();
}

size_t PendingOf(const CScript* script) {
  size_t count = 0;
  // Null starts the search, and each record found is passed back in to get the one after it.
  for (const CPendingCallback* record = CScriptManager::Get().NextPendingCallbackOf(nullptr, script);
       record != nullptr; record = CScriptManager::Get().NextPendingCallbackOf(record, script))
    ++count;
  return count;
}

void ListPosts(CConsole& console, uint32_t) {
  int posts = 0;
  int walkers = 0;
  for (CScript* script : CScriptManager::Get().Scripts()) {
    // The casts are tried in turn and the first match wins, so a script is printed and counted
    // once at most. Scripts of other kinds are passed over.
    if (const auto* post = dynamic_cast<const CStatic*>(script)) {
      ++posts;
      // A shot count of -1 stands for a post without a shot limit, which keeps it apart from one
      // that has 0 left.
      console.Print("post 0x%08X unit 0x%08X target 0x%08X mode %d fire %d cycles %u shots %d cursor %d pending %zu",
                    post->NameHash(), UnitOf(*post), post->TargetName(), post->GetTargetMode(), post->GetFireMode(),
                    post->Cycles(), post->FiniteShots() ? post->ShotsLeft() : -1, post->PointCursor(),
                    PendingOf(post));
    } else if (const auto* walker = dynamic_cast<const CMoveAlongPath*>(script)) {
      ++walkers;
      console.Print("walker 0x%08X unit 0x%08X point %d of %d run %d moves %u finished %d pending %zu",
                    walker->NameHash(), UnitOf(*walker), walker->PointIndex(), walker->PointCount(),
                    walker->RunType(), walker->MovesQueued(), walker->Finished() ? 1 : 0, PendingOf(walker));
    } else if (const auto* mover = dynamic_cast<const CMoveAndFire*>(script)) {
      // Counted together with the path walkers, so the total below covers both kinds as movers.
      ++walkers;
      console.Print("move and fire 0x%08X unit 0x%08X run %d clip 0x%08X plays %d pending %zu", mover->NameHash(),
                    UnitOf(*mover), mover->RunType(), mover->Clip(), mover->ClipPlays(), PendingOf(mover));
    }
  }
  // Printed even when nothing matched, so an empty level still gives an answer.
  console.Print("%d posts, %d movers", posts, walkers);
}

}  // namespace

// Has to run once the console can be reached through CConsole::Get, since the command is tied to
// that instance.
void RegisterPostConsoleCommands() {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Script.Posts", "lists the static posts and path walkers with their cycle state", console,
                            ListPosts);
}
