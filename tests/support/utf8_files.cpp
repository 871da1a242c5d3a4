/*
 * Creates directories and files under UTF-8 names and reads a directory tree back as a map from
 * relative path to bytes, with one implementation for Windows and one for other systems. On
 * Windows, paths are turned into UTF-16 in the long form before they reach the system, and names
 * found on the disk are turned back into UTF-8. utf8_names_missing uses the same functions to
 * write a probe file and see whether its name survives.
 */
#include "tests/support/utf8_files.h"

#include <filesystem>

#include "tests/support/run_program.h"

#ifdef _WIN32
#include <windows.h>

std::wstring utf16_of(const std::string& utf8)
{
    // The first call only measures, the second fills. As the length is given, no terminator is
    // counted; for an empty string both calls return 0 and the result stays empty.
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string utf8_of(const std::wstring& wide)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

// The long form of an absolute path: no length limit, and no tidying, so '/' becomes '\' here.
static std::wstring long_form(const std::string& path)
{
    std::wstring wide = utf16_of(path);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    // C:/a/b becomes \\?\C:\a\b, while a path that already has the prefix does not get it twice.
    return wide.rfind(L"\\\\?\\", 0) == 0 ? wide : L"\\\\?\\" + wide;
}

// False also when the directory already exists; the parent directory must be there, since only the
// last part is made.
bool make_utf8_directory(const std::string& path)
{
    return CreateDirectoryW(long_form(path).c_str(), nullptr) != 0;
}

void put_utf8_file(const std::string& path, const std::string& bytes)
{
    // CREATE_ALWAYS empties a file that exists. A failed open is not reported here; it shows when
    // the tree is read back without the file.
    HANDLE file = CreateFileW(long_form(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD put = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(file);
}

static std::string file_bytes(const std::wstring& name)
{
    std::string bytes;
    HANDLE file =
        CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[4096];
    DWORD got = 0;
    // At the end of a file ReadFile succeeds with 0 bytes, so both conditions are needed to stop.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// dir keeps the system's form with '\', while prefix builds the key with '/': b.csv in the
// subdirectory a is stored as a/b.csv. Directories get no entry, so an empty one leaves no trace.
static void add_tree(const std::wstring& dir, const std::string& prefix,
                     std::map<std::string, std::string>& tree)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = entry.cFileName;
        // Following these two entries would make the recursion go round in the same directories.
        if (name == L"." || name == L"..")
            continue;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            add_tree(dir + L"\\" + name, prefix + utf8_of(name) + "/", tree);
        else
            tree[prefix + utf8_of(name)] = file_bytes(dir + L"\\" + name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

// A directory that can't be searched gives an empty map here; the version for other systems throws
// instead.
std::map<std::string, std::string> utf8_tree(const std::string& dir)
{
    std::map<std::string, std::string> tree;
    add_tree(long_form(dir), "", tree);
    return tree;
}

std::string utf8_names_missing(const std::string& dir)
{
    std::string missing = cp866_names_missing();
    if (!missing.empty())
        return missing;
    // Wine keeps a name on the disk in the locale's character set, which needs a UTF-8 locale that exists.
    const std::string name = "M\xC3\xBCller.probe";
    put_utf8_file(dir + "\\" + name, "");
    std::map<std::string, std::string> tree = utf8_tree(dir);
    DeleteFileW(long_form(dir + "\\" + name).c_str());
    // The probe has to be the only file found, so dir must hold no files beforehand. Looking up
    // the exact name also catches a disk that stored the file with another character in place of
    // the ü.
    if (tree.size() != 1 || tree.count(name) != 1)
        return "the disk does not keep the name " + name +
               " (under wine: a UTF-8 locale, ru_RU.UTF-8 made with localedef)";
    return std::string();
}
#else
bool make_utf8_directory(const std::string& path)
{
    std::error_code error;
    // The overload with an error code returns false on failure instead of throwing, which matches
    // the Windows version.
    return std::filesystem::create_directory(path, error);
}

void put_utf8_file(const std::string& path, const std::string& bytes)
{
    write_file(path, bytes);
}

std::map<std::string, std::string> utf8_tree(const std::string& dir)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (!entry.is_directory())
            tree[std::filesystem::relative(entry.path(), dir).generic_string()] =
                read_file(entry.path().string());
    return tree;
}

std::string utf8_names_missing(const std::string&)
{
    return std::string();  // names are bytes
}
#endif
