// The debug console's way to the unit scripts' commands:
//
//   Script.Command UNIT NAME [ARGS]
//
// runs the human script command NAME on the unit script UNIT (a script id or
// the unit's name). A point argument is three numbers or the name of one of
// the level's named points; a unit argument is a script id or a unit name; a
// team or object argument is a name. It prints the command's answer, then the
// unit's actions and AI team.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "script/npc/human_script.h"
#include "script/script_manager.h"
#include "world/world_services.h"

namespace {

// The arguments after the command's name, read in turn.
class CommandArgs {
 public:
  // The console is held by reference and read lazily, so it must outlive this reader and keep the
  // same argument list meanwhile.
  explicit CommandArgs(CConsole& console) : console_(console) {}

  // The count includes the console command itself, the unit and the command name, which is why it
  // compares directly with next_.
  bool More() const { return next_ < console_.GetArgCount(); }

  // Takes one argument whatever its form; with none left it fails and leaves out as it was.
  bool Text(std::string& out) {
    if (!More()) return false;
    out = console_.GetArg(next_++);
    return true;
  }
  // The position moves on even when the argument does not read as a number, so a caller must give
  // up on false and not try the same argument in another form.
  bool Float(float& out) { return More() && console_.GetArgFloat(next_++, out); }
  bool Int(int& out) { return More() && console_.GetArgInt(next_++, out); }
  // An optional integer (kept when absent).
  bool OptionalInt(int& out) { return !More() || Int(out); }
  // Succeeds with the caller's default when nothing is left, but an argument that is present and
  // does not read still fails the command.
  bool OptionalFloat(float& out) { return !More() || Float(out); }

  // Three numbers, or a named point's position.
  bool Point(Vector3& out) {
    if (!More()) return false;
    const char* first = console_.GetArg(next_);
    // The form of the first argument decides: a numeric one always starts three coordinates, so a
    // named point with a purely numeric name cannot be reached here.
    if (IsNumber(first)) {
      // All three numbers must be there before one is taken. With next_ at 3 the count must be at
      // least 6.
      if (next_ + 3 > console_.GetArgCount()) return false;
      return Float(out.x) && Float(out.y) && Float(out.z);
    }
    const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(CrcString(0, first));
    if (point == nullptr) return false;
    // The name was only peeked at through first, so it is consumed here, once the point is known
    // to exist.
    ++next_;
    out = point->position;
    return true;
  }

  // A script id, or the name of a unit whose script answers.
  bool Unit(int32_t& out) {
    // The argument is used up even if it resolves to no unit.
    std::string text;
    if (!Text(text)) return false;
    return ResolveUnit(text, out);
  }

  static bool IsNumber(const char* text) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    // The text counts as a number only if strtof reads it to its end: "-1.5" and "1e3" pass, "12a"
    // does not. Words that strtof knows, such as "inf" and "nan", pass too.
    std::strtof(text, &end);
    return end != nullptr && *end == '\0';
  }

  // Static because RunScriptCommand resolves the unit before it builds a CommandArgs. Numeric text
  // is taken as an id and never falls back to a name search. The value in out means something only
  // when the result is true.
  static bool ResolveUnit(const std::string& text, int32_t& out) {
    if (IsNumber(text.c_str())) {
      char* end = nullptr;
      const long id = std::strtol(text.c_str(), &end, 10);
      // IsNumber also accepts fractions, but strtol stops at the point, so "1.5" is refused here,
      // as are negative ids and those above the int32_t range.
      if (end == nullptr || *end != '\0' || id < 0 || id > 0x7FFFFFFF) return false;
      out = static_cast<int32_t>(id);
      return SendUnitQueryEvent(out) != nullptr;
    }
    // The character of that name, through its actor's script.
    const uint32_t hash = CrcString(0, text.c_str());
    // Characters are searched before scripts. A match without an actor or an answering script does
    // not end the search, since another character may carry the same name.
    for (CHuman* character : CWorldRegistry::Get().characters) {
      if (character->NameHash() != hash) continue;
      const CAIActor* actor = character->GetAIActor();
      const int32_t id = actor != nullptr ? SendScriptUnitQueryEvent(actor) : -1;
      if (id >= 0 && SendUnitQueryEvent(id) != nullptr) {
        out = id;
        return true;
      }
    }
    // Second chance by the script's own name, for units not found through a character. The cast
    // passes over scripts that are not entity scripts.
    for (CScript* script : CScriptManager::Get().Scripts()) {
      const auto* unit = dynamic_cast<const CEntityScript*>(script);
      if (unit != nullptr && unit->NameHash() == hash) {
        out = unit->ScriptId();
        return true;
      }
    }
    return false;
  }

 private:
  CConsole& console_;
  // Arguments 0 to 2 are the console command, the unit and the command name, so the command's own
  // arguments start at 3.
  int next_ = 3;
};

// Runs the named command; false when its arguments do not read. `answer`
// takes the command's answer.
bool RunCommand(CHumanScript& script, const std::string& name, CommandArgs& args, std::string& answer) {
  // Puts the command's result into the answer. A command that refuses still makes RunCommand
  // return true with the answer "false"; a false return is kept for arguments that do not read or
  // an unknown name.
  auto yes_no = [&answer](bool value) { answer = value ? "true" : "false"; };
  // Shared scratch values for the branches. A default that differs by command is declared in its
  // own branch, next to the optional argument it stands in for.
  Vector3 point{0.0f, 0.0f, 0.0f};
  std::string text;
  int value = 0;
  int32_t other = -1;
  if (name == "PlayAnimation") {
    if (!args.Text(text)) return false;
    int move_state = -1;
    if (!args.OptionalInt(move_state)) return false;
    yes_no(script.PlayAnimation(text.c_str(), nullptr, move_state, true));
  } else if (name == "PlayAnimationIndex") {
    if (!args.Int(value)) return false;
    yes_no(script.PlayAnimationIndex(value, nullptr, true));
  } else if (name == "ThrowGrenadeAt") {
    int kind = 2;
    // The || chain reads from left to right and stops at the first failure, so its order is the
    // order of the arguments on the command line.
    if (!args.Point(point) || !args.OptionalInt(kind)) return false;
    // Asked for before the throw, so the printed vector comes from the unit's state before the
    // command, and it is printed even when the throw is refused.
    const Vector3 v = script.GetGrenadeThrowVector(point);
    yes_no(script.ThrowGrenadeAt(point, kind));
    char line[96];
    std::snprintf(line, sizeof line, " (throw vector %.3f, %.3f, %.3f)", static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z));
    answer += line;
  } else if (name == "TakeCover") {
    int flag = 0;
    if (!args.OptionalInt(flag)) return false;
    yes_no(script.TakeCover(flag != 0));
  } else if (name == "UseCover") {
    if (!args.Point(point)) return false;
    yes_no(script.UseCover(&point, false));
  } else if (name == "MoveToFacingTravel") {
    if (!args.Point(point)) return false;
    yes_no(script.MoveToFacingTravel(point, 0, 0));
  } else if (name == "MoveToNamedWaypoint") {
    int kind = 1;
    if (!args.Text(text) || !args.OptionalInt(kind)) return false;
    yes_no(script.MoveToNamedWaypoint(text.c_str(), -1.0f, kind, -1));
  } else if (name == "MoveAlongWaypoints") {
    int start = 0;
    int kind = 1;
    // Optional arguments go by position: a kind can be given only after a start index.
    if (!args.Text(text) || !args.OptionalInt(start) || !args.OptionalInt(kind)) return false;
    yes_no(script.MoveAlongWaypoints(CScriptManager::Get().FindPath(CrcString(0, text.c_str())), start, -1.0f, kind,
                                     -1));
  } else if (name == "MoveToPoint") {
    int kind = 1;
    if (!args.Point(point) || !args.OptionalInt(kind)) return false;
    // The unit's present look direction is passed along with the point, as the command line has no
    // argument for it.
    yes_no(script.MoveToPoint(point, script.GetLookDirection(), -1.0f, kind, -1));
  } else if (name == "FireAtPoint") {
    if (!args.Point(point)) return false;
    yes_no(script.FireAtPoint(point));
  } else if (name == "FireAtUnit") {
    if (!args.Unit(other)) return false;
    // The target's position is read once, when the command runs; the shot gets that point and not
    // the unit's id.
    point = CHumanScript::GetPositionById(other);
    yes_no(script.FireAtUnit(&point, 0.0f, false, -1, false));
  } else if (name == "FireAlongRay") {
    if (!args.Point(point)) return false;
    yes_no(script.FireAlongRay(point, -1.5f, -1, 0, 0.0f, false));
  } else if (name == "FireAlongRayLow") {
    if (!args.Point(point)) return false;
    yes_no(script.FireAlongRayLow(point, false, -1, nullptr, false));
  } else if (name == "FireAtPointMounted") {
    int mounted = 1;
    if (!args.Point(point) || !args.OptionalInt(mounted)) return false;
    yes_no(script.FireAtPointMounted(&point, mounted != 0, 0.0f, false, 0, -1, false));
  } else if (name == "AddThreat") {
    if (!args.Unit(other)) return false;
    yes_no(script.AddThreat(other));
  } else if (name == "HasThreat") {
    if (!args.Unit(other)) return false;
    yes_no(script.HasThreat(other));
  } else if (name == "IsThreatCurrent") {
    if (!args.Unit(other)) return false;
    yes_no(script.IsThreatCurrent(other));
  } else if (name == "IsThreatRemembered") {
    if (!args.Unit(other)) return false;
    yes_no(script.IsThreatRemembered(other));
  } else if (name == "ShareThreat") {
    int32_t to = -1;
    // The unit to be told comes first on the command line, then the threat.
    if (!args.Unit(to) || !args.Unit(other)) return false;
    yes_no(script.ShareThreat(to, other));
  } else if (name == "JoinTeam") {
    if (!args.Text(text)) return false;
    script.JoinTeam(CrcString(0, text.c_str()));
    // The call gives no result to report, so the answer just says that it was made. The unit's
    // team printed afterwards shows the effect.
    answer = "done";
  } else if (name == "LeaveTeam") {
    script.LeaveTeam();
    answer = "done";
  } else if (name == "IsThreatFlag1Set") {
    if (!args.Unit(other)) return false;
    yes_no(script.IsThreatFlag1Set(other));
  } else if (name == "GetPrimaryTarget") {
    // Preset so that the line below prints unit script -1 at the origin if the call fills in
    // nothing.
    Vector3 at{0.0f, 0.0f, 0.0f};
    int32_t target = -1;
    yes_no(script.GetPrimaryTarget(at, target));
    char line[96];
    std::snprintf(line, sizeof line, " (unit script %d at %.2f, %.2f, %.2f)", target, static_cast<double>(at.x),
                  static_cast<double>(at.y), static_cast<double>(at.z));
    answer += line;
  } else if (name == "HitByScript" || name == "HitByScriptAlways") {
    int flag = 0;
    if (!args.Unit(other) || !args.OptionalInt(flag)) return false;
    // Both forms accept the optional flag, but it is passed on only to HitByScript.
    if (name == "HitByScript")
      script.HitByScript(other, flag != 0);
    else
      script.HitByScriptAlways(other);
    answer = "done";
  } else if (name == "ScriptIdOfTeamSlot") {
    if (!args.Text(text) || !args.Int(value)) return false;
    // Depends on the team and slot alone, yet the unit on the command line must still resolve for
    // the command to run.
    answer = std::to_string(CHumanScript::ScriptIdOfTeamSlot(CrcString(0, text.c_str()), value));
  } else if (name == "AnySoldierInCone") {
    Vector3 to{0.0f, 0.0f, 0.0f};
    // A cosine and not an angle: for 60 degrees type 0.5. The cone starts at the unit's own
    // position.
    float cosine = 0.0f;
    float radius = 0.0f;
    if (!args.Point(to) || !args.Float(cosine) || !args.Float(radius)) return false;
    yes_no(CHumanScript::AnySoldierInCone(script.GetPosition(), to, cosine, radius));
  } else if (name == "CopyCharacterPoints") {
    CList<CCharacterPoint> points;
    yes_no(CHumanScript::CopyCharacterPoints(&script, points));
    answer += " (" + std::to_string(points.Count()) + " points)";
  } else if (name == "MoveToFacingAngle") {
    float angle = 0.0f;
    if (!args.Point(point) || !args.Float(angle)) return false;
    yes_no(script.MoveToFacingAngle(point, angle, 0, 0));
  } else if (name == "HideDummies") {
    if (!args.Text(text)) return false;
    answer = std::to_string(CHumanScript::HideDummies(CrcString(0, text.c_str()))) + " hidden";
  } else {
    // An unknown name gives the same false as unreadable arguments, so the caller's message has to
    // cover both.
    return false;
  }
  return true;
}

// Reports the state after the command has run, so the effect on the action lists and the team can
// be seen at once.
void PrintUnit(CConsole& console, const CHumanScript& script) {
  const CAIActor* actor = script.GetActor();
  if (actor == nullptr) {
    console.Print("Script.Command: unit script %d has no actor", script.ScriptId());
    return;
  }
  std::string actions;
  int count = 0;
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : actor->List(list)) {
      // The lists hold handles, so an action may no longer be found. It is printed as "(gone)" and
      // still counted, which keeps the count equal to the number of handles.
      const CAIAction* action = CAIActionManager::Get().Find(handle);
      const char* name = action != nullptr ? action->GetClassName() : nullptr;
      actions += " ";
      actions += name != nullptr ? name : "(gone)";
      ++count;
    }
  }
  const auto* soldier = static_cast<const CAISoldier*>(actor->AsSoldier());
  // An actor that is not a soldier, or a soldier without a team, is printed with team 00000000.
  const CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  console.Print("Script.Command: unit script %d holds %d actions:%s; AI team %08X", script.ScriptId(), count,
                actions.c_str(), team != nullptr ? team->GetNameHash() : 0u);
}

void RunScriptCommand(CConsole& console, uint32_t) {
  if (console.GetArgCount() < 3) {
    console.Print("usage: Script.Command UNIT NAME [ARGS]");
    return;
  }
  std::string unit_text;
  std::string name;
  console.GetArgString(1, unit_text);
  console.GetArgString(2, name);
  int32_t id = -1;
  CHumanScript* script = nullptr;
  // A dynamic_cast of null gives null, so an unresolved name, an unanswered id and a unit whose
  // script is not a human script all end in the message below.
  if (CommandArgs::ResolveUnit(unit_text, id)) script = dynamic_cast<CHumanScript*>(SendUnitQueryEvent(id));
  if (script == nullptr) {
    console.Print("Script.Command: %s names no human unit script", unit_text.c_str());
    return;
  }
  CommandArgs args(console);
  std::string answer;
  if (!RunCommand(*script, name, args, answer)) {
    console.Print("Script.Command: %s is no command of ours, or its arguments do not read", name.c_str());
    return;
  }
  console.Print("Script.Command %s %s: %s", unit_text.c_str(), name.c_str(), answer.c_str());
  PrintUnit(console, *script);
}

// The debug sweep: every active hostile of the player's unit dies. Only
// here: in a network game it would not travel to the other consoles.
void RunKillHostiles(CConsole& console, uint32_t) {
  console.Print("Script.KillHostilesOfPlayer: %d hostile soldiers killed", CHumanScript::KillHostilesOfPlayer());
}

// The initialiser registers both commands during static initialisation, so no other code has to
// call in here. Nothing reads the bool, hence maybe_unused.
[[maybe_unused]] const bool g_human_script_command_console_registered = [] {
  CConsole::RegisterCommand("Script.KillHostilesOfPlayer",
                            "kills every active soldier hostile to the unit under the HUD's control",
                            CConsole::Get(), &RunKillHostiles);
  CConsole::RegisterCommand("Script.Command",
                            "runs a command of a unit's human script: Script.Command UNIT NAME [ARGS]",
                            CConsole::Get(), &RunScriptCommand);
  return true;
}();

}  // namespace
