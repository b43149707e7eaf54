/*
 * Answers every look-up with null, whatever id is asked for.
 */
#include "cinematics/cinematic_library.h"

#include "core/debug/stand_in.h"

const CCinematicLibraryEntry* CCinematicLibrary::Find(uint32_t id) {
  NoteStandIn("CCinematicLibrary::Find");
  (void)id;
  return nullptr;
}
