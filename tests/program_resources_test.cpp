// What Windows reads of each built program, read back as Explorer's Details tab and
// Windows Installer read it (version.dll): the version resource, with the project's
// version, product and authors and the program's own description and file name; and
// the application manifest, which the system makes the program's activation context
// of, asking to run as the user who starts it on the systems from Windows 7 to 11, and
// for nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

#include "tests/support/run_program.h"
#include "tests/support/utf8_files.h"

namespace {

struct Program {
    const char* name;
    const char* description;
};
// Each program that batchkit_program() defines, with its description.
const Program PROGRAMS[] = {
#include "program_descriptions.inc"
};

std::wstring path_of(const Program& program)
{
    return utf16_of(program_path(program.name));
}

// The whole version resource; empty when the file has none.
std::vector<char> version_info(const std::wstring& path)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        info.clear();
    return info;
}

std::string text_value(std::vector<char>& info, const std::string& name)
{
    std::wstring key = L"\\StringFileInfo\\040904B0\\" + utf16_of(name);
    void* value = nullptr;
    UINT length = 0;
    if (info.empty() || !VerQueryValueW(info.data(), key.c_str(), &value, &length) || value == nullptr)
        return "(none)";
    return utf8_of(static_cast<const wchar_t*>(value));
}

std::string manifest_of(const std::wstring& path)
{
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return "";
    std::string text;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded != nullptr)
        text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

}  // namespace

TEST(ProgramResources, EachProgramCarriesItsVersionAndDescription)
{
    const std::string version = BATCHKIT_VERSION;
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(BATCHKIT_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    for (const Program& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        std::vector<char> info = version_info(path_of(program));
        ASSERT_FALSE(info.empty()) << "no version resource";
        const std::pair<std::string, std::string> texts[] = {
            {"FileVersion", version},
            {"ProductVersion", version},
            {"ProductName", "batchkit"},
            {"CompanyName", "batchkit authors"},
            {"LegalCopyright", BATCHKIT_COPYRIGHT},
            {"FileDescription", program.description},
            {"InternalName", program.name},
            {"OriginalFilename", std::string(program.name) + ".exe"},
        };
        for (const auto& [name, value] : texts)
            EXPECT_EQ(text_value(info, name), value) << name;

        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        EXPECT_EQ(fixed->dwFileVersionMS, major << 16 | minor);
        EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
        EXPECT_EQ(fixed->dwProductVersionMS, major << 16 | minor);
        EXPECT_EQ(fixed->dwProductVersionLS, patch << 16);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
        EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
        EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u)
            << "no debug, pre-release or patched build";

        // US English, Unicode: the block the texts above are read from.
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
        ASSERT_EQ(length, 4u);
        EXPECT_EQ(static_cast<const WORD*>(value)[0], 0x0409);
        EXPECT_EQ(static_cast<const WORD*>(value)[1], 1200);
    }
}

TEST(ProgramResources, EachProgramCarriesTheManifest)
{
    const char* const systems[] = {
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
    };
    for (const Program& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        std::wstring path = path_of(program);
        std::string manifest = manifest_of(path);
        ASSERT_FALSE(manifest.empty()) << "no manifest";
        EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
                  std::string::npos);
        for (const char* system : systems)
            EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + system + "\"/>"), std::string::npos)
                << system;
        // Settings that would change what the program does: long paths, a code page,
        // display scaling, heap kinds.
        EXPECT_EQ(manifest.find("windowsSettings"), std::string::npos);
        EXPECT_EQ(manifest.find("dependency"), std::string::npos);

        // The system reads it: the program's activation context is made from it.
        ACTCTXW context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = path.c_str();
        context.lpResourceName = MAKEINTRESOURCEW(1);
        HANDLE made = CreateActCtxW(&context);
        EXPECT_NE(made, INVALID_HANDLE_VALUE) << "error " << GetLastError();
        if (made != INVALID_HANDLE_VALUE)
            ReleaseActCtx(made);
    }
}
