#pragma once
// The level's default script: exactly one exists while a level runs, under
// the script name "Default"; the script manager makes it at each level start
// and it is the level's script id 1. It counts the player's casualties and
// dead against two limits (3 and 2) and loses the mission past either, and
// it owns the mission's ending: the end record (cinematic, text, delay) that
// the lose behaviours replace or refine per attacker, the single gate that
// lets only the first ending run, and the stop after the end delay that
// hands the result to the score keeper.
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/list.h"
#include "script/script.h"
#include "script/trigger.h"

// How the mission's end is presented: the four values of a lose behaviour.
struct CEndRecord {
  uint8_t useCinematic = 0;
  uint32_t cinematic = 0;
  uint32_t text = 0;
  float delay = 0.0f;
};
// An end record that applies when the mission is lost to one attacker (an AI
// soldier's name hash).
struct CAttackerEndRecord {
  uint32_t attacker = 0;
  CEndRecord record;
};

class CDefaultScript final : public CScript {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CDefaultScript");
  // The end record before any lose behaviour changes it.
  static constexpr uint32_t kDefaultEndCinematic = CrcStringConst("E_DefaultEndGame");
  static constexpr uint32_t kCasualtiesText = CrcStringConst("MISSION FAILURE: Too many US Soldier casualties!");
  static constexpr float kDefaultEndDelay = 10.0f;
  // A lost mission waits this much longer while a cinematic event runs.
  static constexpr float kCinematicEndExtra = 3.5f;
  // A failure with a text stops the mission after this long.
  static constexpr float kFailTextSeconds = 5.0f;
  // The attacker records' saved count has 8 bits.
  static constexpr int32_t kMaxAttackerEnds = 255;
  // The saved id lists hold at most this many ids each.
  static constexpr size_t kMaxSavedIds = 255;

  // The member callbacks.
  static const uint32_t kOnLoseCallback;
  static const uint32_t kOnOuttroCallback;
  static const uint32_t kOnStopCallback;
  static const uint32_t kOnReturnControlCallback;
  static const uint32_t kOnNeedAidCallback;

  // The default script, made on first use.
  static CDefaultScript* Get();
  // The default script when one exists, without making one.
  static CDefaultScript* Find();
  // Clears the single pointer to it and empties its lists.
  ~CDefaultScript() override;

  const char* GetClassName() const override { return "CDefaultScript"; }
  bool IsType(uint32_t type_hash) const override {
    return type_hash == kTypeHash || CScript::IsType(type_hash);
  }
  uint32_t GetType() const override { return kTypeHash; }
  // Either value: Reset, then the casualty limit 3 and the dead limit 2.
  void Activate(bool) override;
  // The CScript part, then (passes 4 and 5) the attacker records (an 8-bit
  // count, 129 bits each), then the ending: whether the mission is over,
  // the winner, the result text, the result word, the end record, the movie
  // path, the two limits and the casualty lists; a mission read as stopped
  // hands its result to the score keeper again. A read that does not fit
  // (cut short, a count beyond its bound, a movie path that is not plain)
  // keeps nothing and refuses the load. The read ends with Reset.
  void Serialize(CBitStream& stream, int pass) override;

  // The seven operations of the default script; every callback answers
  // false (it runs once).
  virtual bool Reset() { return true; }
  virtual bool OnOuttro();
  // The mission is lost (once): the end record, or the attacker record of
  // the latest casualty's attacker, decides the text and the delay.
  virtual bool OnLose();
  // The end delay is over: the result goes to the score keeper.
  virtual bool OnStop();
  virtual bool OnReturnControl();
  virtual bool ReturnControl() { return false; }
  // The casualties the need-aid trigger reports, counted (NeedAid each).
  virtual bool OnNeedAid();

  int32_t CasualtyLimit() const { return casualty_limit_; }
  int32_t DeadLimit() const { return dead_limit_; }
  void SetDeadLimit(int32_t limit) { dead_limit_ = limit; }

  // One casualty of the player's side, by script id: dead (its actor dead,
  // or without an actor its dead flag) it enters the casualties and the dead
  // once; down it enters the casualties once and starts its aid countdown.
  // Past the casualty limit (carried casualties counted too) the mission is
  // lost. An id no entity script answers is skipped.
  void NeedAid(int32_t script_id);
  // A casualty delivered for treatment: the first entry of its script id
  // leaves the casualty list, and pending need-aid callbacks are cancelled.
  void RemoveCasualty(const CScript* script);
  // A unit that ran out of aid time (or died): past the dead limit the
  // mission is lost.
  void AddDeadUnit(const CScript* script);
  void AddDeadId(int32_t script_id);
  // Cancels the pending OnLose callbacks bound to the object.
  static void CancelLose(const CScript* object);
  // The mission is ending: sets the script manager's ending flag and
  // cancels what waits for the object.
  static void MarkEnding(const CScript* object);
  // The latest casualty's node, or null.
  const CListNode<uint32_t>* GetLastCasualty() const { return casualties.Tail(); }

  // The general ending. The first ending decides: later ones change
  // nothing. EndGame names the winner (the first of `factions`; none when
  // the list is empty) and, after `delay` seconds of game time when the
  // kill cam has kills to show (else at once), stops the mission. The two
  // cinematic names are not used here.
  void EndGame(uint32_t win_cinematic, uint32_t lose_cinematic, float delay, uint32_t result_text, bool fade,
               const std::vector<uint32_t>& factions);
  // Lost, with the text given (0 none); stops after 5.0 s.
  void FailWithText(const char* text);
  bool MissionOver() const { return ended_ != 0; }
  // The end delay is over and the result went to the score keeper.
  bool MissionStopped() const { return stopped_ != 0; }
  uint32_t Winner() const { return winner_; }
  // The result text the ending wrote (0 for a lost mission).
  uint32_t ResultText() const { return end_text_; }
  // The text that explains the ending: the result text, or for a lost
  // mission the end record's text.
  uint32_t EndText() const;

  // The end record as a snapshot carries it (1 + 3 x 32 bits); a delay
  // read that is not a finite number of seconds, or is negative, reads as
  // 0. False when the stream is cut short.
  static void WriteEndRecord(CBitStream& stream, const CEndRecord& record);
  static bool ReadEndRecord(CBitStream& stream, CEndRecord& record);

  // Appends an attacker record; the 256th is refused (false, logged).
  bool AddAttackerEnd(const CAttackerEndRecord& record);
  // Removes every record of the attacker.
  void RemoveAttackerEnds(uint32_t attacker);
  const CList<CAttackerEndRecord>& AttackerEnds() const { return attacker_ends_; }

  CEndRecord end_record{0, kDefaultEndCinematic, kCasualtiesText, kDefaultEndDelay};
  // Reports the latest casualty's script id (OnLose's attacker override).
  CTrigger casualty_trigger;
  // Reports the casualties that wait for aid (OnNeedAid).
  CTrigger need_aid_trigger;
  // The front end's battle-drill movie of the ending ("none" when there is
  // none).
  std::string movie_path = "none";

  // Script ids of the casualties (down or dead), and of the dead.
  CList<uint32_t> casualties;
  CList<uint32_t> dead;

 private:
  CDefaultScript();

  // Records the ending (the gate is checked by the caller): result 1 won,
  // 2 lost.
  void Record(uint32_t result, uint32_t winner, uint32_t text);
  // Schedules OnOuttro on the trigger after the delay (OnStop at once when
  // nothing can be scheduled).
  void ScheduleOuttro(const CTrigger& trigger, float delay);
  // Sets the script manager's ended flag; false when it was already set.
  bool CloseGate();

  CList<CAttackerEndRecord> attacker_ends_;
  int32_t casualty_limit_ = 3;
  int32_t dead_limit_ = 2;
  uint8_t ended_ = 0;
  uint8_t stopped_ = 0;
  uint32_t winner_ = 0xFFFFFFFFu;
  uint32_t end_text_ = 0;
};
