// Raw file calls in the spellings a text search misses, for the object check to catch: this file
// is compiled and never linked into anything. Each function makes one call past the fault seam.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace planted {

namespace fsx = std::filesystem;
#define QUIETLY_OPEN(p) open(p, O_RDONLY)

// FileStepFails is named here; the calls that follow are past the seam all the same.
int PlainStat(const char* p) {
    struct stat st {};
    return stat(p, &st) + lstat(p, &st) + fstat(0, &st) + access(p, R_OK);
}
int ChangesByName(const char* p) {
    return unlink(p) + rename(p, "file://x") + std::remove(p) + ::mkdir(p, 0777) + rmdir(p);
}
int Descriptors(const char* p) {
    char b[4];
    const int fd = ::openat(AT_FDCWD, p, O_RDONLY) + QUIETLY_OPEN(p);
    const timespec times[2] = {};
    return static_cast<int>(::pread(fd, b, 4, 0) + ::pwrite(fd, b, 4, 0)) + ::ftruncate(fd, 0) +
           ::utimensat(AT_FDCWD, p, times, 0);
}
long Listing(const char* p) {
    DIR* d = ::opendir(p);
    return reinterpret_cast<long>(::readdir(d));
}
long Streams(const char* p) {
    std::FILE* a = popen(p, "r");
    std::FILE* b = std::freopen(p, "r", stdin);
    std::FILE* c = std::fopen(p, "r");
    std::filebuf buffer;
    buffer.open(p, std::ios::in);
    std::ifstream in(p);
    return reinterpret_cast<long>(a) + reinterpret_cast<long>(b) + reinterpret_cast<long>(c) + in.good();
}
bool Filesystem(const fsx::path& p) {
    using namespace std::filesystem;
    std::error_code ec;
    return exists(p, ec) || remove(p, ec) || directory_iterator(p, ec) != directory_iterator();
}
bool QtFiles(const QString& p) {
    QFile file(p);
    QSaveFile saved(p);
    QTemporaryFile temporary;
    QDirIterator it(p);
    QSettings settings(p, QSettings::IniFormat);
    QLockFile lock(p);
    return file.open(QIODevice::ReadOnly) || saved.open(QIODevice::WriteOnly) || temporary.open() ||
           it.hasNext() || settings.contains("k") || lock.tryLock() || QDir(p).exists() ||
           QFileInfo(p).exists();
}

} // namespace planted
