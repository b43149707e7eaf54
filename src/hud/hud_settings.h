#pragma once
// The HUD settings of "ui.ini": one record, filled once per run at the first
// level start and read directly by the displays, the cursors, the cameras and
// the tickers. Each field is named after its key (the two ticker sections'
// shared keys carry their section's name) and starts at its default; reading
// the file overwrites only the fields whose keys it finds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/math/math_types.h"

class CFileStream;

// Two floats: x then y, or width then height.
struct HUDPair {
  float x, y;
};

// A colour as the record holds it: alpha in the top byte, then red, green,
// blue; each component keeps its low 8 bits.
constexpr uint32_t HUDColour(int32_t r, int32_t g, int32_t b, int32_t a) {
  return (static_cast<uint32_t>(a) & 0xFFu) << 24 | (static_cast<uint32_t>(r) & 0xFFu) << 16 |
         (static_cast<uint32_t>(g) & 0xFFu) << 8 | (static_cast<uint32_t>(b) & 0xFFu);
}

// Angles are written in degrees and held in radians.
struct HUDSettingsRecord {
  // [Cursor]
  bool ShowRayhitVectors = false;
  bool FreeRoaming = false;
  float MinHorizSpeed = 0.5f;
  float HorizSpeedFactor = 4.0f;
  float MinVertSpeed = 0.5f;
  float VertSpeedFactor = 2.0f;
  float Size = 2.0f;
  float MaxCursorDist = 50.0f;
  float MaxFloodfillDist = 15.0f;
  float OutOfSightDist = 2.5f;
  uint32_t FgColor = HUDColour(226, 138, 12, 255);
  uint32_t BgColor = HUDColour(200, 200, 200, 200);
  uint32_t HitColor = HUDColour(226, 12, 12, 255);
  uint32_t ErrColor = HUDColour(226, 12, 12, 255);
  float DeadOrInjuredRadius = 2.0f;
  float CursorInteractDist = 1.5f;
  float MinCamDist = 1.0f;
  float CursorBoundary = 0.8f;
  float CursorFactor = 1.0f;
  float CursorMaxPush = 6.0f;
  float OffscreenBoundary = 0.8f;
  float StickyCursorScale = 0.5f;
  float CursorWidth = 0.5f;
  float CursorRotSpeed = 9.0f;
  float CursorFadeInSpeed = 2.0f;
  float CursorInactiveAlpha = 0.3f;
  float CursorFadeOutSpeed = 2.0f;
  uint32_t CursorMeshFgColor = HUDColour(0, 255, 0, 255);
  uint32_t TargetYesColor = HUDColour(0, 255, 0, 255);
  uint32_t TargetNoColor = HUDColour(255, 0, 0, 255);
  uint32_t ExitYesColor = HUDColour(0, 255, 0, 255);
  uint32_t ExitNoColor = HUDColour(255, 0, 0, 255);
  uint32_t CursorMeshBgColor = HUDColour(200, 200, 200, 200);
  float CursorTrailDecay = 10.0f;
  float CursorForwardDist = 5.0f;
  float CursorZoomForwardDist = 10.0f;
  // [Arrow]
  float ArrowWidth = 2.0f;
  float ArrowHeight = 2.0f;
  float ArrowHoverDist = 0.5f;
  float LeaveBehindWidth = 1.0f;
  float LeaveBehindHeight = 1.25f;
  // [LiveMarkers]
  float LiveMarkWidth = 1.0f;
  float LiveMarkHeight = 1.0f;
  float LiveMarkHoverDist = 0.0f;
  uint32_t LiveMarkColor = HUDColour(255, 255, 0, 255);
  uint32_t LiveMarkTLColor = HUDColour(255, 0, 0, 255);
  // [Icon]
  float IconWidth = 0.25f;
  float IconHeight = 0.25f;
  float IconXOffset = 0.25f;
  float IconYOffset = 0.25f;
  float IconHysteresis = 0.25f;
  uint32_t LineColor = HUDColour(0, 255, 0, 255);
  bool DisplayActualSize = false;
  float MeshIconSize = 3.0f;
  float MeshIconFadeSpeed = 2.0f;
  Vector3 MeshIconPos = {1.0f, -0.25f, -0.3f};
  Vector3 MeshIconAngles = {0.0f, 0.0f, 0.0f};
  int32_t FadeInSpeed = 10;
  int32_t FadeOutSpeed = 10;
  float IconCornerX = 0.6f;
  float IconCornerY = 0.75f;
  // [Text]
  uint32_t DistanceColor = HUDColour(255, 255, 255, 255);
  uint32_t UIMessageColor = HUDColour(255, 0, 0, 255);
  uint32_t UIReportColor = HUDColour(128, 128, 0, 255);
  int32_t TeamTextPosX = 550;
  int32_t TeamTextPosY = 400;
  float UIMsgDur = 8.0f;
  float UIMsgFadeSpeed = 0.25f;
  int32_t UIMsgPosX = 70;
  int32_t UIMsgPosY = 50;
  // [Targeting]
  float TargetWidth = 0.3f;
  float TargetHeight = 0.3f;
  float MinTargetSize = 0.2f;
  uint32_t TargetOutlineCol = HUDColour(255, 255, 255, 128);
  float CrosshairHeight = 0.1f;
  float CrosshairSpeed = 1.0f;
  uint32_t CrosshairColor = HUDColour(0, 255, 128, 128);
  float TargetDist = 50.0f;
  float TargetImageSize = 1.0f;
  float TargetImageOffset = 0.0f;
  float TargetBottomLimit = 0.95f;
  float RenderDist = 7.0f;
  bool InvertSizing = false;
  uint32_t TargetColor = HUDColour(255, 255, 255, 255);
  uint32_t OccludedColor = HUDColour(0, 0, 0, 64);
  float MiniTargScale = 0.7f;
  float MiniTargPosRatio = 0.5f;
  float MiniTargCenterX = 0.5f;
  float MiniTargCenterY = 0.7f;
  uint32_t MiniTargColor = HUDColour(255, 255, 255, 255);
  float HUDFreeFireLockTime = 0.5f;
  float NudgeTargetWidth = 0.2f;
  float NudgeTargetHeight = 0.3f;
  uint32_t NudgeTargetColor = HUDColour(255, 255, 255, 255);
  // [RoleIndicators]
  float RIOffset = 1.7f;
  float RINameOffset = 0.5f;
  uint32_t RINameColor = HUDColour(255, 255, 255, 255);
  int32_t RITriHeight = 8;
  int32_t RITriHalfWidth = 8;
  int32_t RISeparation = 4;
  // [AMMOIndicators]
  int32_t AMMOAlphaXPos = 60;
  int32_t AMMOAlphaYPos = 380;
  int32_t AMMOBravoXPos = 500;
  int32_t AMMOBravoYPos = 380;
  int32_t AMMORectWidth = 6;
  int32_t AMMORectHeight = 9;
  int32_t AMMOHorizSep = 3;
  int32_t AMMOVertSep = 4;
  uint32_t AMMOColor = HUDColour(226, 138, 12, 96);
  float AMMOSize = 1.0f;
  float AMMOSpeed = 1.0f;
  Vector3 AMMOPos = {1.0f, -0.4f, -0.5f};
  Vector3 AMMOAngles = {0.0f, 0.75f, 0.0f};
  float AMMOOrientFactor = 4.0f;
  Vector3 AMMOBeginAngles = {0.0f, 0.0f, 0.0f};
  Vector3 AMMOEndAngles = {0.0f, 0.0f, 0.0f};
  // [BreachEditor]
  float IconSize = 1.0f;
  float Speed = 15.0f;
  float InitOffset = 1.0f;
  // [AMMOIndicators]
  uint32_t BENormInvalidColor = HUDColour(255, 32, 32, 128);
  uint32_t BENormValidColor = HUDColour(226, 138, 12, 255);
  uint32_t BESelInvalidColor = HUDColour(255, 255, 255, 128);
  uint32_t BESelValidColor = HUDColour(255, 255, 255, 255);
  // [NudgeDisplay]
  int32_t NudgeTextPosX = 60;
  int32_t NudgeTextPosY = 380;
  float NudgeGuidePosX = 0.8f;
  float NudgeGuidePosY = 0.2f;
  float NudgeGuideWidth = 0.1f;
  float NudgeGuideHeight = 0.1f;
  float NudgeGuideIconWidth = 0.05f;
  float NudgeWindSize = 0.1f;
  float NudgeWindPosX = 0.5f;
  float NudgeWindPosY = 0.9f;
  float NudgeMshScale = 10.0f;
  float NudgeMshFactor = 2.0f;
  Vector3 NudgeMshPos = {2.0f, -1.0f, 1.0f};
  Vector3 NudgeMshOffscreen = {0.0f, -1.0f, 2.0f};
  Vector3 NudgeMshAngles = {0.0f, 0.0f, 0.0f};
  Vector3 NudgeTLAngles = {0.0f, 0.0f, 0.0f};
  Vector3 NudgeARAngles = {0.0f, 0.0f, 0.0f};
  Vector3 NudgeGAngles = {0.0f, 0.0f, 0.0f};
  Vector3 NudgeRAngles = {0.0f, 0.0f, 0.0f};
  float NudgeOrientFactor = 5.0f;
  // [UICommand]
  float MaxSeparationLimit = 30.0f;
  float MaxInvenSwapLimit = 10.0f;
  float NudgeStartupDelay = 1.0f;
  float NudgeInputDelay = 1.0f;
  // [BusyIndicator]
  float BusySize = 1.0f;
  float BusyRotation = 0.0f;
  float BusyFadeSpeed = 2.0f;
  Vector3 BusyPos = {1.0f, -0.1f, -0.55f};
  Vector3 BusyAngles = {0.0f, 0.0f, 0.0f};
  // [FallBackIndicator]
  float HUDFallBackSize = 1.5f;
  float HUDFallBackVertOffset = 1.0f;
  // [FormOrientIndicator]
  float HUDFormOrientSize = 3.0f;
  float HUDFormOrientVertOffset = 0.25f;
  float HUDFormOrientFrontOffset = 2.0f;
  // [Misc]
  uint32_t AlphaColor = HUDColour(226, 138, 12, 255);
  uint32_t BravoColor = HUDColour(226, 138, 12, 255);
  float CameraZoom = 4.0f;
  float ZoomRotSpeed = 0.5f;
  float BubbleSize = 0.2f;
  float BubbleOffset = 0.15f;
  // [Scan]
  uint32_t ScanIconColor = HUDColour(255, 255, 255, 255);
  uint32_t ScanAxisColor = HUDColour(255, 255, 255, 255);
  float ScanScrollSpeed = 100.0f;
  float ScanAreaSize = 50.0f;
  float ScanTimer = 30.0f;
  float ScanFlashTimer = 5.0f;
  float ScanFlashFreq = 2.0f;
  // [Compass]
  float CompassSize = 260.0f;
  float CompassAngle = 90.0f;
  float CompassY0 = 32.0f;
  uint32_t CompassColor = HUDColour(226, 138, 12, 255);
  // [HUD]
  uint32_t Group1Color = HUDColour(255, 255, 255, 255);
  uint32_t Group2Color = HUDColour(255, 255, 255, 255);
  uint32_t Group3Color = HUDColour(255, 255, 255, 255);
  uint32_t Group4Color = HUDColour(255, 255, 255, 255);
  uint32_t Group5Color = HUDColour(255, 255, 255, 255);
  uint32_t Buddy1Color = HUDColour(255, 255, 255, 255);
  uint32_t Buddy1TextColor = HUDColour(255, 255, 255, 255);
  uint32_t Buddy2Color = HUDColour(255, 255, 255, 255);
  uint32_t Buddy2TextColor = HUDColour(255, 255, 255, 255);
  uint32_t SelectedColor = HUDColour(255, 255, 255, 255);
  uint32_t DangerColor = HUDColour(255, 255, 255, 255);
  float SinglePulseTime = 1.0f;
  int32_t PulseCount = 5;
  HUDPair RadioOffset = {0.0f, 0.0f};
  HUDPair RadioSize = {256.0f, 256.0f};
  HUDPair AirStrikeOffset = {0.0f, 0.0f};
  HUDPair AirStrikeSize = {256.0f, 256.0f};
  HUDPair C4Offset = {0.0f, 0.0f};
  HUDPair C4Size = {256.0f, 256.0f};
  HUDPair WeaponOffset = {0.0f, 0.0f};
  HUDPair WeaponSize = {256.0f, 256.0f};
  HUDPair InfoBarLoc = {0.0f, 0.0f};
  HUDPair InfoBarCapSize = {0.0f, 0.0f};
  HUDPair InfoBarBulletsSize = {0.0f, 0.0f};
  float TeamNameFadeOutTime = 0.5f;
  float TeamNameFadeUpTime = 0.5f;
  // [HUD_DPad]
  HUDPair DPadLoc = {0.0f, 0.0f};
  HUDPair DPadSize = {256.0f, 256.0f};
  HUDPair DirLocSize = {256.0f, 256.0f};
  HUDPair LinkDims = {0.0f, 0.0f};
  HUDPair WholeTeamSoldier1Offset = {0.0f, 0.0f};
  HUDPair WholeTeamSoldier2Offset = {0.0f, 0.0f};
  HUDPair WholeTeamSoldier3Offset = {0.0f, 0.0f};
  HUDPair WholeTeamSoldier4Offset = {0.0f, 0.0f};
  HUDPair BuddyTeamSize = {256.0f, 256.0f};
  HUDPair BuddyTeam1Offset = {0.0f, 0.0f};
  HUDPair BuddyTeam1NestedOffset = {0.0f, 0.0f};
  HUDPair BuddyTeam1Buddy1Offset = {0.0f, 0.0f};
  HUDPair BuddyTeam1Buddy2Offset = {0.0f, 0.0f};
  HUDPair BuddyTeam2Offset = {0.0f, 0.0f};
  HUDPair BuddyTeam2NestedOffset = {0.0f, 0.0f};
  HUDPair BuddyTeam2Buddy1Offset = {0.0f, 0.0f};
  HUDPair BuddyTeam2Buddy2Offset = {0.0f, 0.0f};
  float BuddyTeamSwitchAnimTime = 1.0f;
  // [HUD_Radar]
  float RadarScreenVisibleRadius = 0.4f;
  float RadarScreenBackdropRadius = 0.5f;
  float RadarWorldRadiusMin = 75.0f;
  // [HUD_PrecisionFire]
  float PrecisionDistanceSoldier = 1.75f;
  float PrecisionDistanceVehicle = 5.0f;
  float PrecisionGrowthSpeed = 0.4f;
  float PrecisionRealignCos = 0.97f;
  float PrecisionTimeout = 30.0f;
  float PrecisionLaserDotSize = 0.003f;
  float PrecisionTimeoutFadeTime = 10.0f;
  float PrecisionFinalViewTimeout = 10.0f;
  uint32_t PrecisionInitialColor = HUDColour(128, 128, 128, 128);
  uint32_t PrecisionLockOnColor = HUDColour(255, 0, 0, 255);
  uint32_t PrecisionOccludedColor = HUDColour(0, 0, 0, 96);
  uint32_t PrecisionLaserDotColor = HUDColour(255, 0, 0, 255);
  // [HUD_CE]
  HUDPair ActionIconDims = {0.0f, 0.0f};
  HUDPair ActionIconPos = {0.0f, 0.0f};
  HUDPair LeftBracketDims = {0.0f, 0.0f};
  HUDPair LeftBracketPos = {0.0f, 0.0f};
  HUDPair RightBracketDims = {0.0f, 0.0f};
  HUDPair RightBracketPos = {0.0f, 0.0f};
  HUDPair BackgroundDims = {0.0f, 0.0f};
  HUDPair BackgroundPos = {0.0f, 0.0f};
  uint32_t BackgroundColor = HUDColour(0, 0, 0, 0);
  uint32_t MeterColor = HUDColour(0, 0, 0, 0);
  HUDPair MeterUVAnchor = {0.355f, 0.492f};
  HUDPair MeterUVStart = {0.355f, 0.949f};
  HUDPair MeterUVEnd = {0.184f, 0.145f};
  HUDPair MeterPosAnchor = {0.355469f, 0.492188f};
  HUDPair MeterPosStart = {0.355469f, 0.949219f};
  HUDPair MeterPosEnd = {0.71875f, 0.144531f};
  // [HUD_SubtitleTicker]
  uint32_t SubtitleTickerColor = HUDColour(255, 255, 255, 255);
  float SubtitleTickerSpeed = 0.0f;
  float SubtitleTickerPos = 0.0f;
  float SubtitleTickerSpace = 0.0f;
  // [HUD_MessageTicker]
  uint32_t MessageTickerColor = HUDColour(255, 255, 255, 255);
  float MessageTickerSpeed = 0.0f;
  float MessageTickerPos = 0.0f;
  float MessageTickerSpace = 0.0f;
  // [HUD_ConextSensitiveDisplay]
  uint32_t CSDObjectColor = HUDColour(221, 146, 45, 96);
  float CSDIconSize = 64.0f;
  HUDPair CSDPos = {544.0f, 408.0f};
  uint32_t FormationTLColor = HUDColour(255, 255, 0, 96);
  uint32_t FormationPeonColor = HUDColour(221, 146, 45, 96);
  float FormationObjectSize = 64.0f;
  float FormationIconSize = 24.0f;
  float FormationPelsPerMeter = 20.0f;

  // Not a key of the file: the time the side tints take to fade, in seconds
  // (0: they do not fade).
  float tint_decay = 0.75f;
};

// The one record of the run.
extern HUDSettingsRecord HUDSettings;

// How a key's value is written after it.
enum class HUDSettingForm : uint8_t {
  kFlag,     // " = %d", any value but 0 is true
  kInteger,  // " = %d"
  kReal,     // " = %f"
  kRealD,    // " = %fd": a letter d may follow the number
  kPair,     // " = %f, %f"
  kVector,   // " = %f, %f, %f"
  kAngles,   // as a vector, in degrees
  kColour,   // " = %d, %d, %d, %d": red, green, blue, alpha
  kColour3,  // " = %d, %d, %d": red, green, blue; alpha 255
};

// One key of the file: where it is looked up, its form, whether the reading
// stops without it, and the field that receives it.
struct HUDSettingKey {
  const char* section;  // with its brackets
  const char* key;
  HUDSettingForm form;
  bool required;
  size_t offset;  // of the field in HUDSettingsRecord
};

// Every key in the order it is read.
std::span<const HUDSettingKey> HUDSettingKeys();

// What one reading of the file did.
struct HUDSettingsReadResult {
  int32_t found = 0;                    // keys found and stored
  int32_t kept = 0;                     // keys looked up and not found
  const HUDSettingKey* missing = nullptr;  // the required key that stopped it
  int32_t malformed = 0;                   // of the kept: present, but not of their form
};

// Finds every key's value in one pass over `stream` (the binary ini form is
// looked up key by key), then stores the found ones in `into` in table order;
// stops at the first required key that is not found. A key is looked for from
// the first header of its section to the end of the file. A key counts as
// found when its value converts at least one number; components the line
// does not give keep the field's value, and a number that is not finite
// leaves the field as it was. Advances the loading screen after [Cursor],
// [Icon], the first [AMMOIndicators] block, [Misc] and [HUD_PrecisionFire].
HUDSettingsReadResult ReadHUDSettings(CFileStream& stream, HUDSettingsRecord& into);
// Reads "ui.ini" into HUDSettings: true when every key has been looked up;
// false (with a warning naming the file, and the key when one stopped it)
// when the file cannot be opened or a required key is missing.
bool HudConfigReader();
// Calls HudConfigReader the first time in the run; later calls do nothing.
void LoadHUDSettingsOnce();
bool HUDSettingsLoaded();
// Tests: the defaults back and the file read again on the next load.
void ResetHUDSettings();

// The text of a whole "ui.ini" holding `settings`' values, every key under
// its section in table order (the data tool writes the sample file with it).
std::string WriteHUDSettingsText(const HUDSettingsRecord& settings);
// One "Key = value" line of the dump of `settings` for `key`.
std::string FormatHUDSetting(const HUDSettingsRecord& settings, const HUDSettingKey& key);
