#pragma once
// The level's default script: exactly one exists while a level runs, under
// the script name "Default"; the script manager makes it at each level start
// and it is the level's script id 1. It holds the two casualty limits and
// the mission's ending: the winner, the defeat settings and the stop after
// the end delay that hands the result to the score keeper.
#include <cstdint>
#include <string>
#include <vector>

#include "script/script.h"

class CDefaultScript final : public CScript {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CDefaultScript");

  // The default script, made on first use.
  static CDefaultScript* Get();
  // The default script when one exists, without making one.
  static CDefaultScript* Find();
  // Clears the single pointer to it.
  ~CDefaultScript() override;

  const char* GetClassName() const override { return "CDefaultScript"; }
  bool IsType(uint32_t type_hash) const override {
    return type_hash == kTypeHash || CScript::IsType(type_hash);
  }
  uint32_t GetType() const override { return kTypeHash; }
  // Either value: Reset, then the casualty limit 3 and the dead limit 2.
  void Activate(bool) override;
  // The CScript part, then (passes 4 and 5) the ending: whether the mission
  // is over, the winner, the text, the result word, the defeat settings,
  // the movie path, the two limits and the casualty lists; a mission read
  // as stopped hands its result to the score keeper again. A read that does
  // not fit (cut short, a list longer than its bound, a movie path that is
  // not plain) keeps nothing and refuses the load.
  void Serialize(CBitStream& stream, int pass) override;
  bool Reset() { return true; }

  int32_t CasualtyLimit() const { return casualty_limit_; }
  int32_t DeadLimit() const { return dead_limit_; }
  void SetDeadLimit(int32_t limit) { dead_limit_ = limit; }

  // A casualty delivered for treatment: its script id leaves the casualty
  // list.
  void RemoveCasualty(const CScript* script);
  // The mission is lost: ends it without a winner, with the failure text of
  // the defeat settings.
  virtual void OnLose();

  // The mission's ending. The first ending decides: later ones change
  // nothing. EndGame names the winner (the first of `factions`; none when
  // the list is empty) and, after `delay` seconds of game time, stops the
  // mission: the result goes to the score keeper, whose mission-over flag
  // the play screen takes. The two cinematic names are not used here.
  void EndGame(uint32_t win_cinematic, uint32_t lose_cinematic, float delay, int32_t value, bool sepia,
               const std::vector<uint32_t>& factions);
  // Lost, with the text given.
  void FailWithText(uint32_t text);
  // Member callbacks: the end delay is over.
  static const uint32_t kOnStopCallback;
  bool OnStop();
  bool MissionOver() const { return ended_ != 0; }
  // The end delay is over and the result went to the score keeper.
  bool MissionStopped() const { return stopped_ != 0; }
  uint32_t Winner() const { return winner_; }
  uint32_t EndText() const { return end_text_; }

  // How a defeat is presented; the lose behaviours set them while their
  // trigger holds.
  struct DefeatSettings {
    bool use_cinematic = false;
    uint32_t cinematic = 0;
    uint32_t text = 0;
    float delay = 0.0f;
  };
  DefeatSettings defeat;
  // The defeat settings as a snapshot carries them (1 + 3 x 32 bits); a
  // delay read that is not a finite number of seconds, or is negative,
  // reads as 0. False when the stream is cut short.
  static void WriteDefeat(CBitStream& stream, const DefeatSettings& settings);
  static bool ReadDefeat(CBitStream& stream, DefeatSettings& settings);
  // The saved lists hold at most this many ids each.
  static constexpr size_t kMaxSavedIds = 255;
  // The front end's battle-drill movie of the ending ("none" when there is
  // none).
  std::string movie_path = "none";

  // Script ids of the casualties waiting for aid, and of the units that ran
  // out of aid time.
  std::vector<int32_t> casualties;
  std::vector<int32_t> dead;
  uint32_t losses = 0;

 private:
  CDefaultScript() = default;

  // Ends the mission once: result 1 won, 2 lost.
  void End(uint32_t result, uint32_t winner, uint32_t text, float delay);

  int32_t casualty_limit_ = 0;
  int32_t dead_limit_ = 0;
  uint8_t ended_ = 0;
  uint8_t stopped_ = 0;
  uint32_t winner_ = 0xFFFFFFFFu;
  uint32_t end_text_ = 0;
};
