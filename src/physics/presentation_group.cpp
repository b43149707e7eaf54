/*
 * Hands out group numbers from one file-wide counter that steps up by one per call until it wraps
 * or is reset.
 */
#include "physics/presentation_group.h"

namespace {

uint16_t g_next_presentation_group = kFirstPresentationGroup;

}  // namespace

uint16_t TakePresentationGroup() {
  const uint16_t group = g_next_presentation_group;
  g_next_presentation_group = group == 0xFFFF ? kFirstPresentationGroup : static_cast<uint16_t>(group + 1);
  return group;
}

void ResetPresentationGroups() { g_next_presentation_group = kFirstPresentationGroup; }
