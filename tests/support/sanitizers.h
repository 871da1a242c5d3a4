// BUILT_WITH_ADDRESS_SANITIZER is 1 in a build under AddressSanitizer, whose shadow
// memory fits neither qemu-user's address space nor valgrind: a case that runs the
// programs through either skips there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BUILT_WITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BUILT_WITH_ADDRESS_SANITIZER 1
#endif
#endif
