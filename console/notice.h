// The author notice and build date that end the title line of a usage text. The date
// is the build's own (batchkit_build_date.h, made by the build), the same whatever
// compiler or clock made the program.
#pragma once

#include "batchkit_build_date.h"

#define BATCHKIT_NOTICE "(C) batchkit authors"
#define BATCHKIT_NOTICE_DATE BATCHKIT_NOTICE ", " BATCHKIT_BUILD_DATE
