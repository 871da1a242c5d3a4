/*
 * Leaves the caller's argument count and vector as they are.
 */
#include "platform/args.h"

void plat_args(int*, char***) {}
