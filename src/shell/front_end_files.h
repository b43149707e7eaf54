#pragma once
// The front end's own data files ("battledrills.dat", "credits.dat") are
// read wherever the menus start: in the front end from its package or the
// disc, in a level only from the level's package.

// True when `name` is to be read now: always in the front end; in a level
// only when a mounted package carries it, so that a level whose package has
// none does not look for it on the disc at each load.
bool ShouldReadFrontEndFile(const char* name);
