/*
 * Loads the HUD's tunable settings from ui.ini into one record and writes a record back out as
 * text. A table pairs each section and key with a value form and a byte offset in the record, and
 * both reading and writing are driven by it. On a read, a single walk over the text notes where
 * each key's value starts; the keys are then taken in table order, each storing its value or
 * leaving the field as it was. A required key that gives no value ends the read early, and fields
 * already stored stay changed. The load-once entry point reads into the global record, and the
 * reset restores the defaults and lets a later call load again.
 */
#include "hud/hud_settings.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/level/loading_screen.h"
#include "core/debug/log.h"
#include "core/debug/call_trace.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "core/math/math_types.h"

// The one record the loader fills in place. A key that yields no value leaves its field untouched,
// so what stands here before a read acts as the default.
HUDSettingsRecord HUDSettings;

namespace {

// Set as soon as a load is tried, not when it succeeds, so a missing or incomplete ui.ini is not
// opened again until ResetHUDSettings clears this.
bool g_loaded = false;

// Each row holds section, key, value form, whether the key is required, and the field's offset.
// The form must suit the type of the field at that offset, because the access is an unchecked
// cast. Row order matters: keys are read in it, the first required key without a value stops the
// read, loading progress follows it, and the writer starts a header wherever the section changes.
// Key names may repeat across sections, as "Speed" and "Color" do, so a row is identified by its
// index and not by its key name.
constexpr HUDSettingKey kKeys[] = {
    {"[Cursor]", "ShowRayhitVectors", HUDSettingForm::kFlag, true, offsetof(HUDSettingsRecord, ShowRayhitVectors)},
    {"[Cursor]", "FreeRoaming", HUDSettingForm::kFlag, true, offsetof(HUDSettingsRecord, FreeRoaming)},
    {"[Cursor]", "MinHorizSpeed", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, MinHorizSpeed)},
    {"[Cursor]", "HorizSpeedFactor", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, HorizSpeedFactor)},
    {"[Cursor]", "MinVertSpeed", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, MinVertSpeed)},
    {"[Cursor]", "VertSpeedFactor", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, VertSpeedFactor)},
    {"[Cursor]", "Size", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, Size)},
    {"[Cursor]", "MaxCursorDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MaxCursorDist)},
    {"[Cursor]", "MaxFloodfillDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MaxFloodfillDist)},
    {"[Cursor]", "OutOfSightDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, OutOfSightDist)},
    {"[Cursor]", "FgColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, FgColor)},
    {"[Cursor]", "BgColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, BgColor)},
    {"[Cursor]", "HitColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, HitColor)},
    {"[Cursor]", "ErrColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, ErrColor)},
    {"[Cursor]", "DeadOrInjuredRadius", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, DeadOrInjuredRadius)},
    {"[Cursor]", "CursorInteractDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorInteractDist)},
    {"[Cursor]", "MinCamDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MinCamDist)},
    {"[Cursor]", "CursorBoundary", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorBoundary)},
    {"[Cursor]", "CursorFactor", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorFactor)},
    {"[Cursor]", "CursorMaxPush", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorMaxPush)},
    {"[Cursor]", "OffscreenBoundary", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, OffscreenBoundary)},
    {"[Cursor]", "StickyCursorScale", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, StickyCursorScale)},
    {"[Cursor]", "CursorWidth", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorWidth)},
    {"[Cursor]", "CursorRotSpeed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorRotSpeed)},
    {"[Cursor]", "CursorFadeInSpeed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorFadeInSpeed)},
    {"[Cursor]", "CursorInactiveAlpha", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorInactiveAlpha)},
    {"[Cursor]", "CursorFadeOutSpeed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorFadeOutSpeed)},
    {"[Cursor]", "CursorMeshFgColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, CursorMeshFgColor)},
    {"[Cursor]", "TargetYesColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, TargetYesColor)},
    {"[Cursor]", "TargetNoColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, TargetNoColor)},
    {"[Cursor]", "ExitYesColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, ExitYesColor)},
    {"[Cursor]", "ExitNoColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, ExitNoColor)},
    {"[Cursor]", "CursorMeshBgColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, CursorMeshBgColor)},
    {"[Cursor]", "CursorTrailDecay", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorTrailDecay)},
    {"[Cursor]", "CursorForwardDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorForwardDist)},
    {"[Cursor]", "CursorZoomForwardDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CursorZoomForwardDist)},
    {"[Arrow]", "ArrowWidth", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, ArrowWidth)},
    {"[Arrow]", "ArrowHeight", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, ArrowHeight)},
    {"[Arrow]", "ArrowHoverDist", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, ArrowHoverDist)},
    {"[Arrow]", "LeaveBehindWidth", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, LeaveBehindWidth)},
    {"[Arrow]", "LeaveBehindHeight", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, LeaveBehindHeight)},
    {"[LiveMarkers]", "LiveMarkWidth", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, LiveMarkWidth)},
    {"[LiveMarkers]", "LiveMarkHeight", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, LiveMarkHeight)},
    {"[LiveMarkers]", "LiveMarkHoverDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, LiveMarkHoverDist)},
    {"[LiveMarkers]", "LiveMarkColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, LiveMarkColor)},
    {"[LiveMarkers]", "LiveMarkTLColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, LiveMarkTLColor)},
    {"[Icon]", "IconWidth", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, IconWidth)},
    {"[Icon]", "IconHeight", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, IconHeight)},
    {"[Icon]", "IconXOffset", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, IconXOffset)},
    {"[Icon]", "IconYOffset", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, IconYOffset)},
    {"[Icon]", "IconHysteresis", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, IconHysteresis)},
    {"[Icon]", "LineColor", HUDSettingForm::kColour3, true, offsetof(HUDSettingsRecord, LineColor)},
    {"[Icon]", "DisplayActualSize", HUDSettingForm::kFlag, false, offsetof(HUDSettingsRecord, DisplayActualSize)},
    {"[Icon]", "MeshIconSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MeshIconSize)},
    {"[Icon]", "MeshIconFadeSpeed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MeshIconFadeSpeed)},
    {"[Icon]", "MeshIconPos", HUDSettingForm::kVector, false, offsetof(HUDSettingsRecord, MeshIconPos)},
    {"[Icon]", "MeshIconAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, MeshIconAngles)},
    {"[Icon]", "FadeInSpeed", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, FadeInSpeed)},
    {"[Icon]", "FadeOutSpeed", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, FadeOutSpeed)},
    {"[Icon]", "IconCornerX", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, IconCornerX)},
    {"[Icon]", "IconCornerY", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, IconCornerY)},
    {"[Text]", "DistanceColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, DistanceColor)},
    {"[Text]", "UIMessageColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, UIMessageColor)},
    {"[Text]", "UIReportColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, UIReportColor)},
    {"[Text]", "TeamTextPosX", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, TeamTextPosX)},
    {"[Text]", "TeamTextPosY", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, TeamTextPosY)},
    {"[Text]", "UIMsgDur", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, UIMsgDur)},
    {"[Text]", "UIMsgFadeSpeed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, UIMsgFadeSpeed)},
    {"[Text]", "UIMsgPosX", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, UIMsgPosX)},
    {"[Text]", "UIMsgPosY", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, UIMsgPosY)},
    {"[Targeting]", "TargetWidth", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, TargetWidth)},
    {"[Targeting]", "TargetHeight", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, TargetHeight)},
    {"[Targeting]", "MinTargetSize", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, MinTargetSize)},
    {"[Targeting]", "TargetOutlineCol", HUDSettingForm::kColour, true, offsetof(HUDSettingsRecord, TargetOutlineCol)},
    {"[Targeting]", "CrosshairHeight", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, CrosshairHeight)},
    {"[Targeting]", "CrosshairSpeed", HUDSettingForm::kReal, true, offsetof(HUDSettingsRecord, CrosshairSpeed)},
    {"[Targeting]", "CrosshairColor", HUDSettingForm::kColour, true, offsetof(HUDSettingsRecord, CrosshairColor)},
    {"[Targeting]", "TargetDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, TargetDist)},
    {"[Targeting]", "TargetImageSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, TargetImageSize)},
    {"[Targeting]", "TargetImageOffset", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, TargetImageOffset)},
    {"[Targeting]", "TargetBottomLimit", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, TargetBottomLimit)},
    {"[Targeting]", "RenderDist", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, RenderDist)},
    {"[Targeting]", "InvertSizing", HUDSettingForm::kFlag, false, offsetof(HUDSettingsRecord, InvertSizing)},
    {"[Targeting]", "TargetColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, TargetColor)},
    {"[Targeting]", "OccludedColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, OccludedColor)},
    {"[Targeting]", "MiniTargScale", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MiniTargScale)},
    {"[Targeting]", "MiniTargPosRatio", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MiniTargPosRatio)},
    {"[Targeting]", "MiniTargCenterX", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MiniTargCenterX)},
    {"[Targeting]", "MiniTargCenterY", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MiniTargCenterY)},
    {"[Targeting]", "MiniTargColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, MiniTargColor)},
    {"[Targeting]", "HUDFreeFireLockTime", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, HUDFreeFireLockTime)},
    {"[Targeting]", "NudgeTargetWidth", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeTargetWidth)},
    {"[Targeting]", "NudgeTargetHeight", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeTargetHeight)},
    {"[Targeting]", "NudgeTargetColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, NudgeTargetColor)},
    {"[RoleIndicators]", "RIOffset", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, RIOffset)},
    {"[RoleIndicators]", "RINameOffset", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, RINameOffset)},
    {"[RoleIndicators]", "RINameColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, RINameColor)},
    {"[RoleIndicators]", "RITriHeight", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, RITriHeight)},
    {"[RoleIndicators]", "RITriHalfWidth", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, RITriHalfWidth)},
    {"[RoleIndicators]", "RISeparation", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, RISeparation)},
    {"[AMMOIndicators]", "AMMOAlphaXPos", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, AMMOAlphaXPos)},
    {"[AMMOIndicators]", "AMMOAlphaYPos", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, AMMOAlphaYPos)},
    {"[AMMOIndicators]", "AMMOBravoXPos", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, AMMOBravoXPos)},
    {"[AMMOIndicators]", "AMMOBravoYPos", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, AMMOBravoYPos)},
    {"[AMMOIndicators]", "AMMORectWidth", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, AMMORectWidth)},
    {"[AMMOIndicators]", "AMMORectHeight", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, AMMORectHeight)},
    {"[AMMOIndicators]", "AMMOHorizSep", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, AMMOHorizSep)},
    {"[AMMOIndicators]", "AMMOVertSep", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, AMMOVertSep)},
    {"[AMMOIndicators]", "AMMOColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, AMMOColor)},
    {"[AMMOIndicators]", "AMMOSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, AMMOSize)},
    {"[AMMOIndicators]", "AMMOSpeed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, AMMOSpeed)},
    {"[AMMOIndicators]", "AMMOPos", HUDSettingForm::kVector, false, offsetof(HUDSettingsRecord, AMMOPos)},
    {"[AMMOIndicators]", "AMMOAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, AMMOAngles)},
    {"[AMMOIndicators]", "AMMOOrientFactor", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, AMMOOrientFactor)},
    {"[AMMOIndicators]", "AMMOBeginAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, AMMOBeginAngles)},
    {"[AMMOIndicators]", "AMMOEndAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, AMMOEndAngles)},
    {"[BreachEditor]", "IconSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, IconSize)},
    {"[BreachEditor]", "Speed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, Speed)},
    {"[BreachEditor]", "InitOffset", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, InitOffset)},
    {"[AMMOIndicators]", "BENormInvalidColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, BENormInvalidColor)},
    {"[AMMOIndicators]", "BENormValidColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, BENormValidColor)},
    {"[AMMOIndicators]", "BESelInvalidColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, BESelInvalidColor)},
    {"[AMMOIndicators]", "BESelValidColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, BESelValidColor)},
    {"[NudgeDisplay]", "NudgeTextPosX", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, NudgeTextPosX)},
    {"[NudgeDisplay]", "NudgeTextPosY", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, NudgeTextPosY)},
    {"[NudgeDisplay]", "NudgeGuidePosX", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeGuidePosX)},
    {"[NudgeDisplay]", "NudgeGuidePosY", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeGuidePosY)},
    {"[NudgeDisplay]", "NudgeGuideWidth", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeGuideWidth)},
    {"[NudgeDisplay]", "NudgeGuideHeight", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeGuideHeight)},
    {"[NudgeDisplay]", "NudgeGuideIconWidth", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeGuideIconWidth)},
    {"[NudgeDisplay]", "NudgeWindSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeWindSize)},
    {"[NudgeDisplay]", "NudgeWindPosX", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeWindPosX)},
    {"[NudgeDisplay]", "NudgeWindPosY", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeWindPosY)},
    {"[NudgeDisplay]", "NudgeMshScale", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeMshScale)},
    {"[NudgeDisplay]", "NudgeMshFactor", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeMshFactor)},
    {"[NudgeDisplay]", "NudgeMshPos", HUDSettingForm::kVector, false, offsetof(HUDSettingsRecord, NudgeMshPos)},
    {"[NudgeDisplay]", "NudgeMshOffscreen", HUDSettingForm::kVector, false, offsetof(HUDSettingsRecord, NudgeMshOffscreen)},
    {"[NudgeDisplay]", "NudgeMshAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, NudgeMshAngles)},
    {"[NudgeDisplay]", "NudgeTLAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, NudgeTLAngles)},
    {"[NudgeDisplay]", "NudgeARAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, NudgeARAngles)},
    {"[NudgeDisplay]", "NudgeGAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, NudgeGAngles)},
    {"[NudgeDisplay]", "NudgeRAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, NudgeRAngles)},
    {"[NudgeDisplay]", "NudgeOrientFactor", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeOrientFactor)},
    {"[UICommand]", "MaxSeparationLimit", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MaxSeparationLimit)},
    {"[UICommand]", "MaxInvenSwapLimit", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MaxInvenSwapLimit)},
    {"[UICommand]", "NudgeStartupDelay", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeStartupDelay)},
    {"[UICommand]", "NudgeInputDelay", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, NudgeInputDelay)},
    {"[BusyIndicator]", "BusySize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, BusySize)},
    {"[BusyIndicator]", "BusyRotation", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, BusyRotation)},
    {"[BusyIndicator]", "BusyFadeSpeed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, BusyFadeSpeed)},
    {"[BusyIndicator]", "BusyPos", HUDSettingForm::kVector, false, offsetof(HUDSettingsRecord, BusyPos)},
    {"[BusyIndicator]", "BusyAngles", HUDSettingForm::kAngles, false, offsetof(HUDSettingsRecord, BusyAngles)},
    {"[FallBackIndicator]", "HUDFallBackSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, HUDFallBackSize)},
    {"[FallBackIndicator]", "HUDFallBackVertOffset", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, HUDFallBackVertOffset)},
    {"[FormOrientIndicator]", "HUDFormOrientSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, HUDFormOrientSize)},
    {"[FormOrientIndicator]", "HUDFormOrientVertOffset", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, HUDFormOrientVertOffset)},
    {"[FormOrientIndicator]", "HUDFormOrientFrontOffset", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, HUDFormOrientFrontOffset)},
    {"[Misc]", "AlphaColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, AlphaColor)},
    {"[Misc]", "BravoColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, BravoColor)},
    {"[Misc]", "CameraZoom", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, CameraZoom)},
    {"[Misc]", "ZoomRotSpeed", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, ZoomRotSpeed)},
    {"[Misc]", "BubbleSize", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, BubbleSize)},
    {"[Misc]", "BubbleOffset", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, BubbleOffset)},
    {"[Scan]", "ScanIconColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, ScanIconColor)},
    {"[Scan]", "ScanAxisColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, ScanAxisColor)},
    {"[Scan]", "ScanScrollSpeed", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, ScanScrollSpeed)},
    {"[Scan]", "ScanAreaSize", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, ScanAreaSize)},
    {"[Scan]", "ScanTimer", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, ScanTimer)},
    {"[Scan]", "ScanFlashTimer", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, ScanFlashTimer)},
    {"[Scan]", "ScanFlashFreq", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, ScanFlashFreq)},
    {"[Compass]", "CompassSize", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, CompassSize)},
    {"[Compass]", "CompassAngle", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, CompassAngle)},
    {"[Compass]", "CompassY0", HUDSettingForm::kRealD, false, offsetof(HUDSettingsRecord, CompassY0)},
    {"[Compass]", "CompassColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, CompassColor)},
    {"[HUD]", "Group1Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Group1Color)},
    {"[HUD]", "Group2Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Group2Color)},
    {"[HUD]", "Group3Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Group3Color)},
    {"[HUD]", "Group4Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Group4Color)},
    {"[HUD]", "Group5Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Group5Color)},
    {"[HUD]", "Buddy1Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Buddy1Color)},
    {"[HUD]", "Buddy1TextColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Buddy1TextColor)},
    {"[HUD]", "Buddy2Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Buddy2Color)},
    {"[HUD]", "Buddy2TextColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, Buddy2TextColor)},
    {"[HUD]", "SelectedColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, SelectedColor)},
    {"[HUD]", "DangerColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, DangerColor)},
    {"[HUD]", "SinglePulseTime", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, SinglePulseTime)},
    {"[HUD]", "PulseCount", HUDSettingForm::kInteger, false, offsetof(HUDSettingsRecord, PulseCount)},
    {"[HUD]", "RadioOffset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, RadioOffset)},
    {"[HUD]", "RadioSize", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, RadioSize)},
    {"[HUD]", "AirStrikeOffset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, AirStrikeOffset)},
    {"[HUD]", "AirStrikeSize", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, AirStrikeSize)},
    {"[HUD]", "C4Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, C4Offset)},
    {"[HUD]", "C4Size", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, C4Size)},
    {"[HUD]", "WeaponOffset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, WeaponOffset)},
    {"[HUD]", "WeaponSize", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, WeaponSize)},
    {"[HUD]", "InfoBarLoc", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, InfoBarLoc)},
    {"[HUD]", "InfoBarCapSize", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, InfoBarCapSize)},
    {"[HUD]", "InfoBarBulletsSize", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, InfoBarBulletsSize)},
    {"[HUD]", "TeamNameFadeOutTime", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, TeamNameFadeOutTime)},
    {"[HUD]", "TeamNameFadeUpTime", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, TeamNameFadeUpTime)},
    {"[HUD_DPad]", "DPadLoc", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, DPadLoc)},
    {"[HUD_DPad]", "DPadSize", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, DPadSize)},
    {"[HUD_DPad]", "DirLocSize", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, DirLocSize)},
    {"[HUD_DPad]", "LinkDims", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, LinkDims)},
    {"[HUD_DPad]", "WholeTeamSoldier1Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, WholeTeamSoldier1Offset)},
    {"[HUD_DPad]", "WholeTeamSoldier2Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, WholeTeamSoldier2Offset)},
    {"[HUD_DPad]", "WholeTeamSoldier3Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, WholeTeamSoldier3Offset)},
    {"[HUD_DPad]", "WholeTeamSoldier4Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, WholeTeamSoldier4Offset)},
    {"[HUD_DPad]", "BuddyTeamSize", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeamSize)},
    {"[HUD_DPad]", "BuddyTeam1Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeam1Offset)},
    {"[HUD_DPad]", "BuddyTeam1NestedOffset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeam1NestedOffset)},
    {"[HUD_DPad]", "BuddyTeam1Buddy1Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeam1Buddy1Offset)},
    {"[HUD_DPad]", "BuddyTeam1Buddy2Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeam1Buddy2Offset)},
    {"[HUD_DPad]", "BuddyTeam2Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeam2Offset)},
    {"[HUD_DPad]", "BuddyTeam2NestedOffset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeam2NestedOffset)},
    {"[HUD_DPad]", "BuddyTeam2Buddy1Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeam2Buddy1Offset)},
    {"[HUD_DPad]", "BuddyTeam2Buddy2Offset", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BuddyTeam2Buddy2Offset)},
    {"[HUD_DPad]", "BuddyTeamSwitchAnimTime", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, BuddyTeamSwitchAnimTime)},
    {"[HUD_Radar]", "RadarScreenVisibleRadius", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, RadarScreenVisibleRadius)},
    {"[HUD_Radar]", "RadarScreenBackdropRadius", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, RadarScreenBackdropRadius)},
    {"[HUD_Radar]", "RadarWorldRadiusMin", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, RadarWorldRadiusMin)},
    {"[HUD_PrecisionFire]", "PrecisionDistanceSoldier", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, PrecisionDistanceSoldier)},
    {"[HUD_PrecisionFire]", "PrecisionDistanceVehicle", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, PrecisionDistanceVehicle)},
    {"[HUD_PrecisionFire]", "PrecisionGrowthSpeed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, PrecisionGrowthSpeed)},
    {"[HUD_PrecisionFire]", "PrecisionRealignCos", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, PrecisionRealignCos)},
    {"[HUD_PrecisionFire]", "PrecisionTimeout", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, PrecisionTimeout)},
    {"[HUD_PrecisionFire]", "PrecisionLaserDotSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, PrecisionLaserDotSize)},
    {"[HUD_PrecisionFire]", "PrecisionTimeoutFadeTime", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, PrecisionTimeoutFadeTime)},
    {"[HUD_PrecisionFire]", "PrecisionFinalViewTimeout", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, PrecisionFinalViewTimeout)},
    {"[HUD_PrecisionFire]", "PrecisionInitialColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, PrecisionInitialColor)},
    {"[HUD_PrecisionFire]", "PrecisionLockOnColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, PrecisionLockOnColor)},
    {"[HUD_PrecisionFire]", "PrecisionOccludedColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, PrecisionOccludedColor)},
    {"[HUD_PrecisionFire]", "PrecisionLaserDotColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, PrecisionLaserDotColor)},
    {"[HUD_CE]", "ActionIconDims", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, ActionIconDims)},
    {"[HUD_CE]", "ActionIconPos", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, ActionIconPos)},
    {"[HUD_CE]", "LeftBracketDims", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, LeftBracketDims)},
    {"[HUD_CE]", "LeftBracketPos", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, LeftBracketPos)},
    {"[HUD_CE]", "RightBracketDims", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, RightBracketDims)},
    {"[HUD_CE]", "RightBracketPos", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, RightBracketPos)},
    {"[HUD_CE]", "BackgroundDims", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BackgroundDims)},
    {"[HUD_CE]", "BackgroundPos", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, BackgroundPos)},
    {"[HUD_CE]", "BackgroundColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, BackgroundColor)},
    {"[HUD_CE]", "MeterColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, MeterColor)},
    {"[HUD_CE]", "MeterUVAnchor", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, MeterUVAnchor)},
    {"[HUD_CE]", "MeterUVStart", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, MeterUVStart)},
    {"[HUD_CE]", "MeterUVEnd", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, MeterUVEnd)},
    {"[HUD_CE]", "MeterPosAnchor", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, MeterPosAnchor)},
    {"[HUD_CE]", "MeterPosStart", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, MeterPosStart)},
    {"[HUD_CE]", "MeterPosEnd", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, MeterPosEnd)},
    {"[HUD_SubtitleTicker]", "Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, SubtitleTickerColor)},
    {"[HUD_SubtitleTicker]", "Speed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, SubtitleTickerSpeed)},
    {"[HUD_SubtitleTicker]", "Pos", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, SubtitleTickerPos)},
    {"[HUD_SubtitleTicker]", "Space", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, SubtitleTickerSpace)},
    {"[HUD_MessageTicker]", "Color", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, MessageTickerColor)},
    {"[HUD_MessageTicker]", "Speed", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MessageTickerSpeed)},
    {"[HUD_MessageTicker]", "Pos", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MessageTickerPos)},
    {"[HUD_MessageTicker]", "Space", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, MessageTickerSpace)},
    {"[HUD_ConextSensitiveDisplay]", "CSDObjectColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, CSDObjectColor)},
    {"[HUD_ConextSensitiveDisplay]", "CSDIconSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, CSDIconSize)},
    {"[HUD_ConextSensitiveDisplay]", "CSDPos", HUDSettingForm::kPair, false, offsetof(HUDSettingsRecord, CSDPos)},
    {"[HUD_ConextSensitiveDisplay]", "FormationTLColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, FormationTLColor)},
    {"[HUD_ConextSensitiveDisplay]", "FormationPeonColor", HUDSettingForm::kColour, false, offsetof(HUDSettingsRecord, FormationPeonColor)},
    {"[HUD_ConextSensitiveDisplay]", "FormationObjectSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, FormationObjectSize)},
    {"[HUD_ConextSensitiveDisplay]", "FormationIconSize", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, FormationIconSize)},
    {"[HUD_ConextSensitiveDisplay]", "FormationPelsPerMeter", HUDSettingForm::kReal, false, offsetof(HUDSettingsRecord, FormationPelsPerMeter)},
};

// The loading screen's percent after the key of that name.
struct LoadingStep {
  // Compared with the key name alone, by exact case and without the section, so it must be spelled
  // as in kKeys and should name a key that occurs there once.
  const char* after;
  // Handed to LoadingScreenUpdate as its second argument once that key has been handled.
  float percent;
};
// Listed in the order the keys stand in kKeys, so the percentage rises from 67 to 71 as the read
// advances. A read that stops early leaves the later steps out: if the required CrosshairColor has
// no value, 67 and 68 have been reported, but 69 and above are not.
constexpr LoadingStep kLoadingSteps[] = {
    {"CursorZoomForwardDist", 67.0f}, {"IconCornerY", 68.0f},       {"AMMOEndAngles", 69.0f},
    {"BubbleOffset", 70.0f},          {"PrecisionLaserDotColor", 71.0f},
};

// Reaches a field by adding the key's offset to the record's address. T must be the field's real
// type: bool for kFlag, int32_t for kInteger, float for both real forms, HUDPair for kPair,
// Vector3 for kVector and kAngles, uint32_t for both colour forms. Nothing checks this, so a wrong
// form in the table would read or write the wrong bytes.
template <typename T>
T& Field(HUDSettingsRecord& record, const HUDSettingKey& key) {
  return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&record) + key.offset);
}
// The same access for a record that is only read, which lets the formatting functions take their
// settings by const reference.
template <typename T>
const T& Field(const HUDSettingsRecord& record, const HUDSettingKey& key) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(&record) + key.offset);
}

// The C conversion %f also accepts "inf" and "nan", so a successful scan alone does not prove a
// usable number. ReadKey makes this test before it stores a value with real components.
bool Finite(const float* values, int count) {
  // Stops at the first value that is infinite or not a number; a count of 0 gives true.
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// Where each key's value is, found in one walk over the file's tokens. A
// key's value follows the first token naming the key after the first token
// naming its section (names match without regard to case; a key missing from
// its section is found in a later one), as a lookup of that key alone finds
// it. The binary form is looked up key by key: its searches go on from where
// the last one ended.
class KeyValues {
 public:
  // The form is decided once, here. Text is walked at once to fill at_, while for the binary form
  // at_ stays empty, so each use of at_ has to test binary_ first. A stream that reports the
  // binary form but has nothing loaded is handled as text.
  explicit KeyValues(CFileStream& stream)
      : stream_(stream), binary_(stream.IsBinaryForm() && stream.LoadedSize() > 0) {
    if (!binary_) FindValues();
  }
  // Reads the value of kKeys[index] with a scanf format: the number of
  // values stored, 0 when the key is not found, -1 when the data ends first.
  int Scan(size_t index, const char* format, ...) {
    // The pointers after the format must match its conversions in number and type, since a
    // variadic call does not convert them. Both branches below pass the same list on, and only one
    // of them runs, so the list is consumed once.
    va_list args;
    va_start(args, format);
    // Stays 0 when the text walk did not find the key, which callers treat like a value that
    // failed to convert.
    int got = 0;
    if (binary_) {
      // Looks the key up by name, because there are no recorded positions for this form. The
      // search continues from the previous one, so the order in which ReadHUDSettings asks for the
      // keys counts here.
      got = IniReadValueV(stream_, kKeys[index].section, kKeys[index].key, format, args);
    } else if (at_[index] >= 0) {
      // The recorded position lies just behind the key's name, which is why the formats begin with
      // " = ". For "Size = 1.5" the scan starts after "Size", skips the blank, matches the equals
      // sign and converts 1.5. Seeking each time makes the text lookup independent of the order in
      // which keys are asked for.
      stream_.SeekSet(at_[index]);
      got = stream_.VScanf(format, args);
    }
    // Both branches and the not-found case come through here, as each va_start needs its va_end in
    // the same function.
    va_end(args);
    return got;
  }
  // Whether the text names kKeys[index] where it is looked for (the binary
  // form cannot tell).
  bool Present(size_t index) const { return !binary_ && at_[index] >= 0; }

 private:
  // Gives the common spelling under which table names and file tokens are compared: "[Cursor]" and
  // "[CURSOR]" both become "[cursor]". Only A to Z are changed, so the result does not depend on
  // the locale.
  static std::string Folded(const char* name) {
    std::string folded(name);
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  // Fills at_ in one pass instead of searching the file again for each key. For each table row it
  // tracks whether the row's section header has been met and, after that, where its key first
  // appears. The brackets are part of the section names in the table, so a header is matched as a
  // token like any other.
  void FindValues() {
    constexpr size_t kCount = std::size(kKeys);
    // Maps from a folded name to the table rows that use it. One name can serve several rows:
    // "speed" leads to the rows of [BreachEditor], [HUD_SubtitleTicker] and [HUD_MessageTicker].
    // Rows are held as 16-bit indices, so the table must not grow past 65536 entries.
    std::unordered_map<std::string, std::vector<uint16_t>> bySection, byKey;
    for (size_t i = 0; i < kCount; ++i) {
      bySection[Folded(kKeys[i].section)].push_back(static_cast<uint16_t>(i));
      byKey[Folded(kKeys[i].key)].push_back(static_cast<uint16_t>(i));
    }
    // -1 marks a key that has not been found; a real position is 0 or more.
    at_.assign(kCount, -1);
    // A row's flag is raised at its section header and never lowered, not even when another
    // section begins. That is how a key missing from its own section is picked up from a later
    // one.
    std::vector<bool> searching(kCount, false);
    // Counts the rows still without a position, so the walk can end before the end of the file
    // once all of them are placed.
    size_t left = kCount;
    // The walk has to cover the file from its beginning, wherever the stream stood when it was
    // handed over.
    stream_.Rewind();
    CIniTokenWalker tokens(stream_);
    while (left > 0) {
      const char* token = tokens.Next();
      // No more tokens: rows not placed by now keep -1 and will be reported as not found.
      if (token == nullptr) break;
      // Keys, headers and the remaining tokens all pass through the same two lookups below; a
      // token that matches neither is ignored.
      const std::string name = Folded(token);
      if (auto k = byKey.find(name); k != byKey.end()) {
        // One token may place several rows. If [BreachEditor] comes first and lacks "Speed", a
        // "Speed" under a later [HUD_SubtitleTicker] gives its position to both rows, because both
        // are being searched for by then.
        for (uint16_t i : k->second) {
          // Skips a row whose section has not been met yet, and a row already placed. The first
          // occurrence therefore wins, and a repeated key further down has no effect.
          if (!searching[i] || at_[i] >= 0) continue;
          // Must be taken before the next token is read: the stream then stands right behind the
          // key's name, the place from which Scan expects to read the equals sign and the value.
          at_[i] = stream_.Tell();
          --left;
        }
      }
      // The search for a section's keys starts after its first header.
      if (auto s = bySection.find(name); s != bySection.end()) {
        // From the next token on, these rows accept their key. The key lookup has already been
        // done for this token, so a header cannot count as one of its own keys.
        for (uint16_t i : s->second) searching[i] = true;
        // A second header with the same name would change nothing, so the entry is dropped. The
        // erase comes after the loop because it destroys the index list the loop walks through.
        bySection.erase(s);
      }
    }
  }

  // Held by reference and used by each Scan, so the stream has to outlive this object. Scan also
  // moves its position.
  CFileStream& stream_;
  // Initialised from the stream before the constructor's body runs, which already depends on it.
  const bool binary_;
  // For each row of kKeys, the stream position just after the key's name, or -1 when it was not
  // found. Empty for the binary form.
  std::vector<int32_t> at_;
};

// Reads one key; the temporaries start from the field, so the components a
// short line lacks keep their values. True when the key is found.
bool ReadKey(KeyValues& values, size_t index, HUDSettingsRecord& into) {
  // The index serves twice, as the row that tells the form and the field, and as the slot in which
  // KeyValues keeps the position. Both must refer to the same table.
  const HUDSettingKey& key = kKeys[index];
  switch (key.form) {
    case HUDSettingForm::kFlag: {
      // The flag is scanned as an integer, since %d needs an int to write to and not a bool.
      int value = Field<bool>(into, key) ? 1 : 0;
      // One test covers the cases that leave the field alone: 0 when the key is absent or its text
      // does not convert, and -1 when the data ends first. The other forms test in the same way,
      // and in each of them the field is written only afterwards.
      if (values.Scan(index, " = %d", &value) <= 0) return false;
      // Any number other than 0 switches the flag on, so "2" counts as true just as "1" does.
      Field<bool>(into, key) = value != 0;
      return true;
    }
    case HUDSettingForm::kInteger: {
      // Scanned into a local int and copied over only on success. A fraction is cut at the point:
      // "12.7" gives 12, because %d stops there.
      int value = Field<int32_t>(into, key);
      if (values.Scan(index, " = %d", &value) <= 0) return false;
      Field<int32_t>(into, key) = value;
      return true;
    }
    case HUDSettingForm::kReal:
    case HUDSettingForm::kRealD: {
      float value = Field<float>(into, key);
      // The "d" in the second pattern is a literal letter that may follow the number. scanf counts
      // conversions only, so "1.5d" and plain "1.5" both return 1 and are both accepted.
      const char* pattern = key.form == HUDSettingForm::kRealD ? " = %fd" : " = %f";
      // The scan has to come first in this condition, as it fills the value that Finite then
      // examines. An infinite or not-a-number value is refused like one that did not convert.
      if (values.Scan(index, pattern, &value) <= 0 || !Finite(&value, 1)) return false;
      Field<float>(into, key) = value;
      return true;
    }
    case HUDSettingForm::kPair: {
      HUDPair& field = Field<HUDPair>(into, key);
      // Preset from the field so that one number is enough. With a field of (3, 7), the text " =
      // 10" converts one value and the result is (10, 7).
      float v[2] = {field.x, field.y};
      if (values.Scan(index, " = %f, %f", &v[0], &v[1]) <= 0 || !Finite(v, 2)) return false;
      // Stored as a whole after both components have passed, so a refused line never leaves the
      // pair half changed.
      field = HUDPair{v[0], v[1]};
      return true;
    }
    case HUDSettingForm::kVector:
    case HUDSettingForm::kAngles: {
      Vector3& field = Field<Vector3>(into, key);
      // Angles are kept in radians in the record but written in degrees in the file; plain vectors
      // use the same code with a scale of 1.
      const bool angles = key.form == HUDSettingForm::kAngles;
      // Components the line lacks keep the field's value, in degrees while read.
      const float scale = angles ? kDegreesToRadians : 1.0f;
      // Dividing by the scale turns the stored radians into degrees, so that kept and newly read
      // components share one unit. A field of (0, 1.5708, 0) starts as about (0, 90, 0); the text
      // " = 45" makes it (45, 90, 0), which is stored as about (0.7854, 1.5708, 0).
      float v[3] = {field.x / scale, field.y / scale, field.z / scale};
      if (values.Scan(index, " = %f, %f, %f", &v[0], &v[1], &v[2]) <= 0 || !Finite(v, 3))
        return false;
      // Converts back with the same factor used for the presets. Without this, components the line
      // did not give would come out in the wrong unit.
      field = Vector3{v[0] * scale, v[1] * scale, v[2] * scale};
      return true;
    }
    case HUDSettingForm::kColour:
    case HUDSettingForm::kColour3: {
      uint32_t& field = Field<uint32_t>(into, key);
      // Unpacks the stored colour in the order the file lists it: bits 16 to 23, bits 8 to 15,
      // bits 0 to 7, and last the top byte. 0x80FF4020 becomes 255, 64, 32, 128. A four-part
      // colour given only three numbers therefore keeps its old top byte.
      int c[4] = {static_cast<int>(field >> 16 & 0xFFu), static_cast<int>(field >> 8 & 0xFFu),
                  static_cast<int>(field & 0xFFu), static_cast<int>(field >> 24)};
      // The three-part form has its own format, so a fourth number on its line is left unread
      // instead of being stored.
      const int got = key.form == HUDSettingForm::kColour
                          ? values.Scan(index, " = %d, %d, %d, %d", &c[0], &c[1], &c[2], &c[3])
                          : values.Scan(index, " = %d, %d, %d", &c[0], &c[1], &c[2]);
      if (got <= 0) return false;
      // The three-part form always passes 255 as the fourth component, whatever the field held
      // before; the four-part form passes the value read or, failing that, the preset one.
      field = HUDColour(c[0], c[1], c[2], key.form == HUDSettingForm::kColour ? c[3] : 255);
      return true;
    }
  }
  // Reached only by a form that has no case above; such a key counts as not read. A new form needs
  // a case both here and in FormatHUDSetting.
  return false;
}

// Writes a number in the short %g style: 100 gives "100" and 0.5 gives "0.5". Six significant
// digits are kept, so 1234567 becomes "1.23457e+06", which %f can read back but only as the
// rounded value.
void AppendNumber(std::string& out, float value) {
  // Ample for %g at its default precision, whose longest results for a float, such as
  // "-1.23457e+38", take a dozen characters or so.
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  out += text;
}

}  // namespace

// A view of the static table, not a copy, so it and the pointers into it stay valid for the whole
// run. The order is the order of reading.
std::span<const HUDSettingKey> HUDSettingKeys() { return kKeys; }

// Applies the keys to the record one at a time in table order. There is no rollback: when a
// required key ends the read, earlier keys have already changed the record and later ones have not
// been tried. A caller that needs all or nothing should read into a copy.
HUDSettingsReadResult ReadHUDSettings(CFileStream& stream, HUDSettingsRecord& into) {
  HUDSettingsReadResult result;
  // For text, the whole walk happens in this constructor, before the first key is applied; the
  // loop then only seeks to known positions.
  KeyValues values(stream);
  for (size_t index = 0; index < std::size(kKeys); ++index) {
    const HUDSettingKey& key = kKeys[index];
    if (ReadKey(values, index, into)) {
      ++result.found;
    } else {
      // Counts keys whose field was left as it was, whether the key was absent or its value could
      // not be used. A required key that ends the read is included.
      ++result.kept;
      // A value of the wrong form is said; the field keeps its value.
      if (values.Present(index)) {
        // A subset of the kept count: the key's name was found in the text but its value did not
        // convert or was not finite. It stays 0 for the binary form, where Present is always
        // false.
        ++result.malformed;
        LOG_WARN(logcat::kApp, "ui.ini: %s %s: the value is not of the key's form; its default is kept",
                 key.section, key.key);
      }
      // Tested for any failure, so a required key whose value cannot be used stops the read just
      // as an absent one does, after the warning above.
      if (key.required) {
        // Points into the static table, so the caller may use it after this function has returned.
        // It is set only on this early exit, which is how the caller tells a stopped read from a
        // complete one.
        result.missing = &key;
        return result;
      }
    }
    // Runs after each key that did not stop the read, including optional ones that kept their
    // default, so the loading screen advances even when the file lacks the named key.
    for (const LoadingStep& step : kLoadingSteps)
      if (std::strcmp(step.after, key.key) == 0) LoadingScreenUpdate(-1.0f, step.percent);
  }
  return result;
}

// Reads ui.ini straight into the global record. False means that the file could not be opened or
// that a required key gave no value; in the second case the keys before it have still taken
// effect. It neither consults nor sets the loaded flag, so each direct call reads the file again.
bool HudConfigReader() {
  TraceCall("HudConfigReader");
  // Lives until this function returns and so outlasts the lookup object inside ReadHUDSettings,
  // which keeps a reference to it.
  CFileStream stream("ui.ini", "rb");
  if (!stream.IsOpen()) {
    LOG_WARN(logcat::kApp, "ui.ini: cannot be opened; the HUD keeps its default settings");
    return false;
  }
  const HUDSettingsReadResult result = ReadHUDSettings(stream, HUDSettings);
  // This message also covers a required key that is in the file with an unusable value; the more
  // exact warning for that has been logged by then.
  if (result.missing != nullptr) {
    LOG_WARN(logcat::kApp, "ui.ini: required key %s of %s missing; %d keys read, the rest keep their defaults",
             result.missing->key, result.missing->section, result.found);
    return false;
  }
  LOG_INFO(logcat::kApp, "ui.ini: %d keys found, %d defaults kept", result.found, result.kept);
  return true;
}

// Safe to call repeatedly in the sense that only the first call after start-up or a reset touches
// the file; the others return at once.
void LoadHUDSettingsOnce() {
  TraceCall("LoadHUDSettingsOnce");
  if (g_loaded) return;
  // Set before the read and regardless of its outcome, so a failing file is tried and logged once,
  // not on each call.
  g_loaded = true;
  // The result is dropped on purpose of the flow here: failures are logged inside, and the record
  // keeps usable contents from its defaults and whatever was read.
  HudConfigReader();
}

// True once a load has been tried, which does not mean it succeeded; the result of HudConfigReader
// tells that.
bool HUDSettingsLoaded() { return g_loaded; }

// The two steps belong together. With only the flag cleared, keys absent from the file would keep
// values from the earlier load; with only the record reset, the next LoadHUDSettingsOnce would
// return early and leave the plain defaults in place.
void ResetHUDSettings() {
  HUDSettings = HUDSettingsRecord();
  g_loaded = false;
}

// Turns one field into a "key = value" line in the form ReadKey accepts, without the section and
// without a line end. The key should come from the table, since its form and offset decide how the
// record's bytes are read.
std::string FormatHUDSetting(const HUDSettingsRecord& settings, const HUDSettingKey& key) {
  std::string line = key.key;
  line += " = ";
  switch (key.form) {
    case HUDSettingForm::kFlag:
      line += Field<bool>(settings, key) ? "1" : "0";
      break;
    case HUDSettingForm::kInteger:
      line += std::to_string(Field<int32_t>(settings, key));
      break;
    case HUDSettingForm::kReal:
    // Written without the trailing "d", which the reader's pattern for this form does not insist
    // on.
    case HUDSettingForm::kRealD:
      AppendNumber(line, Field<float>(settings, key));
      break;
    case HUDSettingForm::kPair: {
      const HUDPair& pair = Field<HUDPair>(settings, key);
      AppendNumber(line, pair.x);
      line += ", ";
      AppendNumber(line, pair.y);
      break;
    }
    case HUDSettingForm::kVector:
    case HUDSettingForm::kAngles: {
      const Vector3& v = Field<Vector3>(settings, key);
      // The inverse of the reader's conversion: stored radians go out as degrees, so 0.785398 is
      // written as 45. Plain vectors pass through unchanged.
      const float scale = key.form == HUDSettingForm::kAngles ? 1.0f / kDegreesToRadians : 1.0f;
      AppendNumber(line, v.x * scale);
      line += ", ";
      AppendNumber(line, v.y * scale);
      line += ", ";
      AppendNumber(line, v.z * scale);
      break;
    }
    case HUDSettingForm::kColour:
    case HUDSettingForm::kColour3: {
      // Written in the order the reader expects, lowest byte third and top byte last: 0x80FF4020
      // gives "255, 64, 32, 128".
      const uint32_t c = Field<uint32_t>(settings, key);
      line += std::to_string(c >> 16 & 0xFFu) + ", " + std::to_string(c >> 8 & 0xFFu) + ", " +
              std::to_string(c & 0xFFu);
      // The three-part form leaves the top byte out, as the reader sets it to 255 by itself. The
      // shift needs no mask, because only eight bits of an unsigned 32-bit value remain after it.
      if (key.form == HUDSettingForm::kColour) line += ", " + std::to_string(c >> 24);
      break;
    }
  }
  return line;
}

// Produces a complete settings text from the table, with each key present, including those that
// were never in a file. Real numbers carry the six digits AppendNumber gives them, so reading the
// text back may differ slightly from the record.
std::string WriteHUDSettingsText(const HUDSettingsRecord& settings) {
  std::string text;
  // Null until the first key, which makes the first header come out without a special case.
  const char* section = nullptr;
  for (const HUDSettingKey& key : kKeys) {
    // Compares with the previous row only, so a section that is split in the table gets its header
    // twice: [AMMOIndicators] appears before and again after [BreachEditor]. The reader copes,
    // since it starts looking for a section's keys at the first header and does not stop at the
    // next one. The null test must come before strcmp.
    if (section == nullptr || std::strcmp(section, key.section) != 0) {
      // Keeps the table's own string pointer, which stays valid because the table is static.
      section = key.section;
      text += section;
      text += "\r\n";
    }
    text += FormatHUDSetting(settings, key);
    text += "\r\n";
  }
  return text;
}
