#include "configtool/model/RecentFileList.h"

#include "platform/FileFaults.h"
#include "platform/TextFile.h"

#include <cerrno>

#include "platform/Text.h"

#include <algorithm>

namespace qxm7740 {

void CRecentFileList::Add(const std::string& path) {
    if (path.empty())
        return;
    Remove(path);
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > m_nSize)
        m_paths.resize(m_nSize);
}

void CRecentFileList::Remove(const std::string& path) {
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
}

void CRecentFileList::SetPaths(const std::vector<std::string>& paths) {
    m_paths.clear();
    for (auto it = paths.rbegin(); it != paths.rend(); ++it)
        Add(*it);
}

std::string CRecentFileList::MenuText(std::size_t i) const {
    if (i >= m_paths.size())
        return {};
    return platform::StrFormat("&%zu %s", i + 1, m_paths[i].c_str());
}

int CRecentFileList::Load(const std::filesystem::path& file) {
    std::string bytes;
    const int error = platform::ReadWholeFile(file, bytes);
    if (error != 0)
        return error == ENOENT ? 0 : error;
    std::vector<std::string> paths;
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t end = bytes.find('\n', from);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > from)
            paths.push_back(bytes.substr(from, end - from));
        from = end + 1;
    }
    SetPaths(paths);
    return 0;
}

int CRecentFileList::Save(const std::filesystem::path& file) const {
    std::string bytes;
    for (const std::string& path : m_paths)
        bytes += path + '\n';
    if (const int error = platform::MakeFolders(file.parent_path()))
        return error;
    // The reason is taken at once, before anything else may change errno.
    return platform::ReplaceFileBytes(file, bytes) ? 0 : (errno != 0 ? errno : EIO);
}

} // namespace qxm7740
