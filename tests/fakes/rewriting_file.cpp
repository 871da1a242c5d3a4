// A file platform for whole programs under which one file changes between its opens,
// as if another program rewrote it while the tool runs. BATCHKIT_REWRITE holds
// "NAME K1 OTHER1 K2 OTHER2 ...": from the K1-th open of NAME on (counting from 1),
// OTHER1 is opened in its place, from the K2-th on (K2 above K1) OTHER2, and so on;
// an OTHER may be NAME itself. The program still sees NAME in every message, as the
// open is redirected below file access. Every call goes on to the real file platform.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "tests/fakes/real_file.h"

namespace {
struct Rewrite {
    std::string name;  // the file that changes; empty: none
    std::vector<std::pair<long, std::string>> from;  // from the open numbered first on, the file second
};
}  // namespace

static Rewrite chosen_rewrite()
{
    Rewrite rewrite;
    const char* text = std::getenv("BATCHKIT_REWRITE");
    if (text == nullptr)
        return rewrite;
    std::istringstream words(text);
    words >> rewrite.name;
    long open_number;
    std::string other;
    while (words >> open_number >> other)
        rewrite.from.emplace_back(open_number, other);
    return rewrite;
}

int16_t plat_open(const char* name, int mode, int permission)
{
    static const Rewrite rewrite = chosen_rewrite();
    static long opens = 0;
    if (rewrite.name.empty() || rewrite.name != name)
        return real_plat_open(name, mode, permission);
    opens++;
    std::string opened = name;
    for (const auto& [first, other] : rewrite.from)
        if (opens >= first)
            opened = other;
    return real_plat_open(opened.c_str(), mode, permission);
}

int32_t plat_read(int16_t handle, void* buffer, uint16_t count)
{
    return real_plat_read(handle, buffer, count);
}

int32_t plat_write(int16_t handle, const void* buffer, uint16_t count)
{
    return real_plat_write(handle, buffer, count);
}

int32_t plat_close(int16_t handle)
{
    return real_plat_close(handle);
}

int64_t plat_length(int16_t handle)
{
    return real_plat_length(handle);
}
