#pragma once
// The AI tuning block: the values of "ai.ini", section "[AI]", read at every
// level initialisation and then post-processed into the forms the AI
// compares against (radians, cosines, a square, scaled times). Every AI
// module reads it by key.
#include <cstdint>

// The keys, in the order they are read and stored.
enum AITuningKey : int {
  kAITuningMoveFormationMinDistForHandSignal,
  kAITuningCellmapWallOrderThreshold,
  kAITuningCellmapCornerOrderThreshold,
  kAITuningCellmapCollinearWallThreshold,
  kAITuningCellmapWallLengthCornerThreshold,
  kAITuningCellmapSameWallDeltaThreshold,
  kAITuningCellmapNoOrderLength,
  kAITuningFormationMinRoomCornerAngle,
  kAITuningFormationPosSearchResolution,
  kAITuningFormationEdgeSelectionSnapDistance,
  kAITuningFormationLineFormationSpacing,
  kAITuningScanningScanTime,
  kAITuningScanningIdleTime,
  kAITuningScanningScanTimeVariation,
  kAITuningScanningIdleTimeVariation,
  kAITuningScanningYScanAngle,
  kAITuningScanningGunScanFrequency,
  kAITuningScanningMaxScanAngle,
  kAITuningScanningMinDistanceToScanAway,
  kAITuningScanningLeftSoldierTanWidth,
  kAITuningScanningRightSoldierTanWidth,
  kAITuningScanningFrontGazeConeDot,
  kAITuningScanningFovDot,
  kAITuningScanningFovDistance,
  kAITuningStackMaxDistance,
  kAITuningMovementShortDistance,
  kAITuningMovementMediumDistance,
  kAITuningMovementLongDistance,
  kAITuningThreatTimeToTrackLostTarget,
  kAITuningPointFirePotshotTime,
  kAITuningProneFireFrontArcDot,
  kAITuningPointFireShotDecayTime,
  kAITuningPointFireFireZoneLen,
  kAITuningCornerFireThreshDot,
  kAITuningTakeCoverSearchDistance,
  kAITuningXpLazyTime,
  kAITuningVoSecondGuyTeamSpeakChance,
  kAITuningVoThirdGuyTeamSpeakChance,
  kAITuningVoStressDecay,
  kAITuningVoStressPanicLevel,
  kAITuningVoStressUnderFireLevel,
  kAITuningVoStressPanicActionChance,
  kAITuningVoStressBulletDetected,
  kAITuningVoStressTeamInjury,
  kAITuningVoStressTeamDeath,
  kAITuningVoStressLowAmmo,
  kAITuningVoStressOutOfAmmo,
  kAITuningVoStressEnemyDown,
  kAITuningVoStressExplosion,
  kAITuningBoredTime,
  kAITuningDeadNoticeRadiusSq,
  kAITuningRecoveryReloadChance,
  kAITuningTacticalReloadTime,
  kAITuningGrpEliteGuts,
  kAITuningGrpEliteOffGutsMod,
  kAITuningGrpEliteGrenDetect,
  kAITuningGrpEliteDeathDetect,
  kAITuningGrpEliteGrenThrowRange,
  kAITuningGrpEliteFlankedDelay,
  kAITuningGrpRegularGuts,
  kAITuningGrpRegularOffGutsMod,
  kAITuningGrpRegularGrenDetect,
  kAITuningGrpRegularDeathDetect,
  kAITuningGrpRegularGrenThrowRange,
  kAITuningGrpRegularFlankedDelay,
  kAITuningGrpRookieGuts,
  kAITuningGrpRookieOffGutsMod,
  kAITuningGrpRookieGrenDetect,
  kAITuningGrpRookieDeathDetect,
  kAITuningGrpRookieGrenThrowRange,
  kAITuningGrpRookieFlankedDelay,
  kAITuningGrpMpGuts,
  kAITuningGrpMpOffGutsMod,
  kAITuningGrpMpFlankedDelay,
  kAITuningGrpOfficerGuts,
  kAITuningGrpOfficerGrenDetect,
  kAITuningKeyCount,
};

class CAITuning {
 public:
  static CAITuning& Get();

  // Reads every key from the named file (opened from the mounted packages or
  // the disc); a key that is missing, unreadable or not a finite number
  // takes its default, and a 16-bit key's value is held within 16 bits.
  // Without the file every key takes its default and the answer is false.
  // Logs each key as read or defaulted (debug) and the counts.
  bool Load(const char* file_name);
  bool Read(const char* file_name);
  // Load, then PostProcess.
  void LoadAndPostProcess(const char* file_name);
  // The conversions of the loaded values (see the .cpp).
  void PostProcess();
  void PostScale() { PostProcess(); }
  // Every key at its default, before post-processing.
  void SetDefaults();

  // The value of a float key.
  float Float(AITuningKey key) const { return values_[key]; }
  // Sets a key's value as it stands after post-processing (for the tests
  // and the console's tuning).
  void SetFloat(AITuningKey key, float value) { values_[key] = value; }
  // The value of one of the three integer keys (16 bits each).
  int16_t Int(AITuningKey key) const { return static_cast<int16_t>(values_[key]); }
  // The cosine of SCANNING_MAXSCANANGLE, written by the post-processing.
  float MaxScanAngleCos() const { return max_scan_angle_cos_; }
  // The key's text, as it stands in the file.
  static const char* KeyName(AITuningKey key);

  // Set once a load found the file.
  uint8_t read = 0;

 private:
  // The defaults, converted: what a level without "ai.ini" would run on.
  CAITuning();
  void Convert();
  float values_[kAITuningKeyCount] = {};
  float max_scan_angle_cos_ = 0.0f;
};
