// Files named in UTF-8, for the tests of names that a code page lacks: on Windows they
// are reached by their UTF-16 names in the long form (\\?\), so that a path of any
// length and any character works; on Linux a name is its bytes. A path may use '/' or
// '\' between its parts on Windows.
#pragma once

#include <map>
#include <string>

// Empty when names with characters outside code page 866 reach the programs and the
// disk as typed, and (on Windows) the programs show names in code page 866; otherwise
// why not. dir is an existing directory, where the check makes and removes a file.
std::string utf8_names_missing(const std::string& dir);

bool make_utf8_directory(const std::string& path);
void put_utf8_file(const std::string& path, const std::string& bytes);
// Every file below dir, by its path from dir with '/' between the parts, and its bytes.
std::map<std::string, std::string> utf8_tree(const std::string& dir);

#ifdef _WIN32
std::wstring utf16_of(const std::string& utf8);
std::string utf8_of(const std::wstring& wide);
#endif
