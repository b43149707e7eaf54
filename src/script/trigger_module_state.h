#pragma once
// Module state of trigger classes that outlives single triggers and that the
// script manager clears at each level teardown: the special asset the player
// interface triggers test.
#include <cstdint>

// Set with the asset's word by the interface that offers a special asset.
void SetSpecialAsset(uint32_t word);
// The asset's word; false when none is offered.
bool GetSpecialAsset(uint32_t& word);
// Clears the special asset (level teardown).
void ResetTriggerModuleState();
