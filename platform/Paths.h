#pragma once
// Folder rules: the tools' root folder, and paths written the Windows way in list files and
// configuration files, resolved on a case-sensitive file system.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The root folder of the tools: the folder cut before its last component equal to "bin" (compared
// without regard to case; the path keeps its own case). A folder without such a component is its
// own root.
std::filesystem::path RootFolderFrom(const std::filesystem::path& folder);

// The root folder derived from the current folder.
std::filesystem::path RootFolder();

// The entry of dir whose name equals name without regard to ASCII case; the exact name is
// preferred. Returns dir / name when nothing matches (so callers can still create it). error gets
// 0, or the errno of a failure to look (dir / name could not be looked at, or dir not listed):
// nothing found then does not mean nothing is there. Every caller takes the error.
std::filesystem::path FindNoCase(const std::filesystem::path& dir, std::string_view name, int& error);

// Appends a relative path written with '\' or '/' separators to base, one component at a time,
// each found without regard to case when it exists. Empty components are skipped. error gets 0,
// or the errno of the first look-up that failed (the rest of the path is then appended as
// written).
std::filesystem::path JoinPath(const std::filesystem::path& base, std::string_view relative, int& error);

// The last component of a path written with either separator ("a\\b\\c.cfg" gives "c.cfg").
std::string FileNameOf(std::string_view path);

// True when name can be one file name here: not empty, not "." or "..", no separator, no NUL.
bool IsSafeFileName(std::string_view name);

} // namespace platform
