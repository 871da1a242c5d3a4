// The words a message gives for a system error number: the failures that the messages
// name in words have their fixed texts, every other number is "Error" and its digits.
// File access reports its failures with them, and the programs that answer on
// standard output a write of it that failed (console/answer.cpp).
#pragma once

// The text stays valid until the next call.
const char* msg_reason(int number);
