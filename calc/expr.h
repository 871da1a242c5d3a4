// The expression evaluator of the calculator: the value of one integer expression
// given as text. The text is copied into a fixed working buffer without its blanks
// and control characters, then rewritten in place: a 0 goes in front of every leading
// sign and parentheses go around the operands of the higher operators, so that one
// left-to-right sweep with a stack for the parentheses gives the value with the usual
// precedence. Arithmetic is signed 32-bit and wraps; the caller gets the low 16 bits.
// Every error is reported through msg_fatal, which ends the program.
#pragma once

#include <cstddef>
#include <cstdint>

// The working buffer: '(' at position 0, the working text, its terminator.
inline constexpr size_t EXPR_BUFFER = 255;
inline constexpr size_t EXPR_LIMIT = EXPR_BUFFER - 2;  // longest working text

extern const char* expr_text;  // the parameter under way, as the reports print it

// The value of text in 16 bits. Returns only on success, unless a replaced
// fatal_exit returns from a report: then the evaluation stops there and gives 0.
int16_t expr_eval(const char* text);

// The first three steps of expr_eval alone (copy, signs, grouping) into buffer.
// Returns the rewritten working text (buffer + 1), or nullptr after a report.
const char* expr_working_text(const char* text, char (&buffer)[EXPR_BUFFER]);

// The three reports; each prints expr_text through msg_fatal.
void expr_too_long();
void expr_invalid();
void expr_div_zero();
