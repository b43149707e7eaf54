#pragma once
// Fields of a line of text cut as the C library's strtok cuts them, without
// its hidden state: leading separators are skipped (so an empty field does
// not exist), the field is ended in place and the cursor moves past it.

// The next field of the text at `*cursor`, or null when none is left (the
// cursor then becomes null). The separators may change from call to call.
char* NextTextField(char** cursor, const char* separators);
