/*
 * Prints a text and arms a hook that backspaces over its stored length.
 */
#include "progress/transient.h"

#include <cstring>

#include "console/console.h"

int16_t shown_length;

void show_transient(const char* text)
{
    msg_out(own_text(text));  // runs the eraser of the text still shown
    // Armed after printing, because the old eraser empties the hook and needs the old
    // shown_length.
    msg_hook = erase_transient;
    size_t length = std::strlen(text);
    shown_length = static_cast<int16_t>(length < INT16_MAX ? length : INT16_MAX);
}

void erase_transient()
{
    msg_hook = nullptr;
    for (int16_t i = 0; i < shown_length; i++)
        msg_out("\b \b");
}
