// A system side for standard output that writes LF as CR LF and our texts in UTF-8,
// and keeps each send; see shaping_out_system.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/out_system.h"

inline constexpr int SHAPING_NO_ROOM = 28;  // the error that reads as no more room

struct ShapingOut {
    int prepared = 0;  // how often standard output was readied
    int failure = 0;  // nonzero: each send fails with it, after taking `taken` bytes
    size_t taken = 0;
    std::vector<std::string> pieces;  // what each send put out
    std::vector<std::string> errors;  // what each send of standard error put out
};

extern ShapingOut shaping_out;
