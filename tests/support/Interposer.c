/* The interposer's definitions of the C library's file calls (see Interposer.h). Written in C:
 * the C library's headers declare these with attributes a C++ definition would have to repeat. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kLogSize = 8192, kLogText = 200 };

static _Thread_local int t_armed;
static _Thread_local int t_inside;
static int g_failAt;
static int g_error;
static int g_once;
static int g_calls;
static int g_failed;
static int g_logged;
static char g_log[kLogSize][kLogText];

void interposer_arm(int failAt, int error, int once) {
    g_failAt = failAt;
    g_error = error;
    g_once = once;
    g_calls = 0;
    g_failed = 0;
    g_logged = 0;
    t_armed = 1;
}
void interposer_disarm(void) {
    t_armed = 0;
}
int interposer_calls(void) {
    return g_calls;
}
int interposer_failed(void) {
    return g_failed;
}
int interposer_logged(void) {
    return g_logged;
}
const char* interposer_log_at(int i) {
    return i >= 0 && i < g_logged ? g_log[i] : "";
}

/* Counts a call of the armed thread; true when it is to fail (errno is then set). */
static int Fails(const char* call, const char* path) {
    if (!t_armed || t_inside)
        return 0;
    const int n = ++g_calls;
    if (g_logged < kLogSize) {
        snprintf(g_log[g_logged], kLogText, "%s %s", call, path ? path : "");
        ++g_logged;
    }
    if (g_failAt > 0 && (n == g_failAt || (!g_once && n > g_failAt))) {
        ++g_failed;
        errno = g_error;
        return 1;
    }
    return 0;
}

static void* Real(const char* name) {
    ++t_inside;
    void* f = dlsym(RTLD_NEXT, name);
    --t_inside;
    return f;
}
#define REAL(name)                                                                                           \
    static __typeof__(&name) real;                                                                           \
    if (!real)                                                                                               \
    real = (__typeof__(&name))Real(#name)

static int TakesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

int open(const char* path, int flags, ...) {
    REAL(open);
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    if (Fails("open", path))
        return -1;
    return real(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    REAL(open64);
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    if (Fails("open", path))
        return -1;
    return real(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    REAL(openat);
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    if (Fails("openat", path))
        return -1;
    return real(dir, path, flags, mode);
}
FILE* fopen(const char* path, const char* mode) {
    REAL(fopen);
    return Fails("fopen", path) ? NULL : real(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    REAL(fopen64);
    return Fails("fopen", path) ? NULL : real(path, mode);
}
FILE* tmpfile(void) {
    REAL(tmpfile);
    return Fails("tmpfile", NULL) ? NULL : real();
}
FILE* tmpfile64(void) {
    REAL(tmpfile64);
    return Fails("tmpfile", NULL) ? NULL : real();
}
size_t fwrite(const void* data, size_t size, size_t count, FILE* f) {
    REAL(fwrite);
    return Fails("fwrite", NULL) ? 0 : real(data, size, count, f);
}
size_t fread(void* data, size_t size, size_t count, FILE* f) {
    REAL(fread);
    return Fails("fread", NULL) ? 0 : real(data, size, count, f);
}
int fputs(const char* text, FILE* f) {
    REAL(fputs);
    return Fails("fputs", NULL) ? EOF : real(text, f);
}
int fputc(int c, FILE* f) {
    REAL(fputc);
    return Fails("fputc", NULL) ? EOF : real(c, f);
}
int vfprintf(FILE* f, const char* format, va_list ap) {
    REAL(vfprintf);
    return Fails("fprintf", NULL) ? -1 : real(f, format, ap);
}
int fprintf(FILE* f, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = vfprintf(f, format, ap);
    va_end(ap);
    return n;
}
int fflush(FILE* f) {
    REAL(fflush);
    /* A flush of every stream (null) is no file call of the road's own. */
    return f && Fails("fflush", NULL) ? EOF : real(f);
}
ssize_t write(int fd, const void* data, size_t size) {
    REAL(write);
    return Fails("write", NULL) ? -1 : real(fd, data, size);
}
ssize_t read(int fd, void* data, size_t size) {
    REAL(read);
    return Fails("read", NULL) ? -1 : real(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    REAL(pwrite);
    return Fails("pwrite", NULL) ? -1 : real(fd, data, size, at);
}
ssize_t pread(int fd, void* data, size_t size, off_t at) {
    REAL(pread);
    return Fails("pread", NULL) ? -1 : real(fd, data, size, at);
}
int rename(const char* from, const char* to) {
    REAL(rename);
    return Fails("rename", to) ? -1 : real(from, to);
}
int unlink(const char* path) {
    REAL(unlink);
    return Fails("unlink", path) ? -1 : real(path);
}
int mkdir(const char* path, mode_t mode) {
    REAL(mkdir);
    return Fails("mkdir", path) ? -1 : real(path, mode);
}
int ftruncate(int fd, off_t size) {
    REAL(ftruncate);
    return Fails("ftruncate", NULL) ? -1 : real(fd, size);
}
int fsync(int fd) {
    REAL(fsync);
    return Fails("fsync", NULL) ? -1 : real(fd);
}
int fdatasync(int fd) {
    REAL(fdatasync);
    return Fails("fdatasync", NULL) ? -1 : real(fd);
}
int stat(const char* path, struct stat* st) {
    REAL(stat);
    return Fails("stat", path) ? -1 : real(path, st);
}
int fstat(int fd, struct stat* st) {
    REAL(fstat);
    return Fails("fstat", NULL) ? -1 : real(fd, st);
}
DIR* opendir(const char* path) {
    REAL(opendir);
    return Fails("opendir", path) ? NULL : real(path);
}
