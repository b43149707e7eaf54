#pragma once
// What the bonus pages' input handlers decide beyond the presses: the movie
// path a bonus movie asks for and the end of the credits.
#include <cstdint>

class CCreditsScroll;

// Asks the front end's movie screen for the movie `name` of the content's
// video folder; a path that does not fit its 64-character buffer is refused
// with a log line and nothing is asked (false).
bool RequestBonusMovie(const char* name);
// Whether the credits scrolled past their last line: only with the text and
// both fonts there, and a line height of at least 1.
bool CreditsHaveEnded(const CCreditsScroll& scroll, int32_t line_height);
