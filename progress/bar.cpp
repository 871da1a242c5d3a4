/*
 * Draws the bar as one-character messages and leaves tidying to a hook that runs before the next
 * message. A redraw first resets what the pending hook must blank, then prints a carriage return,
 * which triggers it, and last arms the hook for the new bar. The shared counts must change in that
 * order.
 */
#include "progress/bar.h"

#include "console/console.h"

uint16_t drawn_width;
uint16_t erase_count;
char after_erase;
const char* label_text;
uint16_t label_width;

// Each character is its own one-character format; a lone '%' prints itself.
static void put_char(char c)
{
    const char format[2] = {c, '\0'};
    msg_out(own_text(format));
}

static void put_chars(char c, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++)
        put_char(c);
}

void progress_label(OwnText text, uint16_t width)
{
    label_text = text.bytes;
    label_width = width;
}

void progress_update(uint32_t value, uint32_t total)
{
    progress_draw(own_text(label_text), label_width, value, total, PROGRESS_WIDEST, PROGRESS_WIDEST);
}

void progress_draw(OwnText label, uint16_t label_columns, uint32_t value, uint32_t total, uint16_t width,
                   uint16_t keep)
{
    // The hook has already run or been replaced, so a clear has nothing left to blank.
    if (width == 0 && msg_hook != progress_erase) {
        drawn_width = 0;
        return;
    }
    if (width > PROGRESS_WIDEST)
        width = PROGRESS_WIDEST;
    if (label_columns > width)
        label_columns = width;
    // Keeps done within cells; 0 of 0 then takes the branch without the division.
    if (total < value)
        total = value;

    uint16_t free_width = width - label_columns;
    uint16_t cells, done;
    if (free_width < total) {
        // Halving both keeps the ratio while value * free_width stays within 32 bits. For example,
        // 50 of 100 in 64 columns fills 32 cells.
        while (total > PROGRESS_SCALE_LIMIT) {
            value >>= 1;
            total >>= 1;
        }
        cells = free_width;
        done = static_cast<uint16_t>(value * free_width / total);
    } else {
        cells = static_cast<uint16_t>(total);
        done = static_cast<uint16_t>(value);
    }
    if (label.bytes == nullptr || label.bytes[0] == '\0')
        label_columns = 0;  // the cells stay limited by the free width above
    uint16_t new_width = label_columns + cells;

    // The old eraser, run by the console before the "\r", blanks what the new bar
    // leaves uncovered and must not start a new line.
    erase_count = drawn_width > new_width ? drawn_width - new_width : 0;
    after_erase = '\0';
    put_char('\r');

    const char* p = label.bytes;
    for (uint16_t i = 0; i < label_columns; i++) {
        if (*p != '\0')
            put_char(*p++);
        else
            put_char(' ');
    }
    put_chars('o', done);
    put_chars('.', cells - done);

    if (keep > new_width)
        keep = new_width;
    erase_count = new_width - keep;
    after_erase = keep > 0 ? '\n' : '\0';
    msg_hook = progress_erase;
    drawn_width = new_width;
}

void progress_clear()
{
    // With width 0 the carriage return makes the old hook blank all drawn_width columns; the empty
    // message then uses up the newly armed hook.
    progress_draw(nullptr, 0, 0, 0, 0, 0);
    msg_out("");
    progress_label(nullptr, 0);
}

void progress_erase()
{
    // Emptied first, because put_char prints through msg_out, which would run this hook again.
    msg_hook = nullptr;
    for (uint16_t i = 0; i < erase_count; i++) {
        put_char('\b');
        put_char(' ');
        put_char('\b');
    }
    if (after_erase == '\n')
        put_char('\n');
}
