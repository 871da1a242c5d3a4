// A one-line progress bar: a label column, then 'o' cells for the part done and '.'
// cells for the rest, redrawn in place after a carriage return. After each drawing
// the bar installs progress_erase as the console's pre-print hook, so the next
// message of any module first tidies the bar: it blanks the columns beyond "keep"
// and, when some columns are kept, moves the message to a fresh line.
#pragma once

#include <cstdint>

#include "console/cp866.h"

inline constexpr uint16_t PROGRESS_WIDEST = 77;
// The largest total whose product with 77 still fits in 32 unsigned bits.
inline constexpr uint32_t PROGRESS_SCALE_LIMIT = 55778796;

extern uint16_t drawn_width;  // columns of the bar last drawn; 0 when none is drawn
extern uint16_t erase_count;  // columns at the end of the bar that progress_erase blanks
extern char after_erase;  // '\n' or 0: what progress_erase prints after blanking
extern const char* label_text;  // not owned; may be null
extern uint16_t label_width;

// Stores the label for progress_update; the text is not copied. Draws nothing. The
// label is a text of ours: its characters print as one-character formats.
void progress_label(OwnText text, uint16_t width);
// The bar with the stored label, 77 columns wide, every column kept.
void progress_update(uint32_t value, uint32_t total);
void progress_draw(OwnText label, uint16_t label_columns, uint32_t value, uint32_t total, uint16_t width,
                   uint16_t keep);
// Blanks the bar if it is on the screen, leaves the hook empty, forgets the label.
void progress_clear();
// The pre-print hook installed by progress_draw; only the console calls it.
void progress_erase();
