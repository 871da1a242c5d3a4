// A transient text on the console line, such as a seconds counter: it is blanked by
// the console's pre-print hook before the next message, so that consecutive texts
// replace each other in place and a later message starts where the text began.
#pragma once

#include <cstdint>

extern int16_t shown_length;  // characters of the transient text on the screen

// Prints text, which serves as its own format, after blanking the text before it.
// The text is ours, such as the digits of a count.
void show_transient(const char* text);
// The pre-print hook installed by show_transient; only the console calls it.
void erase_transient();
