// The real file platform, built a second time with its calls renamed real_plat_open
// and so on (tests/fault_injection.cmake), for a fake that changes some calls and
// passes the others on.
#pragma once

#include <cstdint>

int16_t real_plat_open(const char* name, int mode, int permission);
int32_t real_plat_read(int16_t handle, void* buffer, uint16_t count);
int32_t real_plat_write(int16_t handle, const void* buffer, uint16_t count);
int32_t real_plat_close(int16_t handle);
int64_t real_plat_length(int16_t handle);
