/* The interposer's definitions of the C library's file calls (see Interposer.h). Written in C:
 * the C library's headers declare these with attributes a C++ definition would have to repeat. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kLogSize = 16384, kLogText = 200 };

static _Thread_local int t_armed;
static _Thread_local int t_inside;
/* Set while every thread of the process is armed (interposer_arm_process). */
static int g_process;
static int g_failAt;
static int g_error;
static int g_once;
static int g_calls;
static int g_failed;
static int g_logged;
static char g_log[kLogSize][kLogText];
/* Threads other than the armed one may write the record at the same time. */
static pthread_mutex_t g_logLock = PTHREAD_MUTEX_INITIALIZER;

static void Start(int failAt, int error, int once) {
    g_failAt = failAt;
    g_error = error;
    g_once = once;
    __atomic_store_n(&g_calls, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_failed, 0, __ATOMIC_SEQ_CST);
    pthread_mutex_lock(&g_logLock);
    g_logged = 0;
    pthread_mutex_unlock(&g_logLock);
}
void interposer_arm(int failAt, int error, int once) {
    Start(failAt, error, once);
    t_armed = 1;
}
void interposer_arm_process(int failAt, int error, int once) {
    Start(failAt, error, once);
    __atomic_store_n(&g_process, 1, __ATOMIC_SEQ_CST);
}
void interposer_disarm(void) {
    t_armed = 0;
    __atomic_store_n(&g_process, 0, __ATOMIC_SEQ_CST);
}
int interposer_calls(void) {
    return __atomic_load_n(&g_calls, __ATOMIC_SEQ_CST);
}
int interposer_failed(void) {
    return __atomic_load_n(&g_failed, __ATOMIC_SEQ_CST);
}
int interposer_logged(void) {
    pthread_mutex_lock(&g_logLock);
    const int n = g_logged;
    pthread_mutex_unlock(&g_logLock);
    return n;
}
const char* interposer_log_at(int i) {
    pthread_mutex_lock(&g_logLock);
    const char* entry = i >= 0 && i < g_logged ? g_log[i] : "";
    pthread_mutex_unlock(&g_logLock);
    return entry;
}

/* Counts a call of an armed thread; true when it is to fail (errno is then set). The count is one
 * atomic sequence over every armed thread, so that "call n" is the nth call whichever thread makes
 * it; the record is written under a lock in the same order. */
static int Fails(const char* call, const char* path) {
    if (t_inside || !(t_armed || __atomic_load_n(&g_process, __ATOMIC_SEQ_CST)))
        return 0;
    pthread_mutex_lock(&g_logLock);
    const int n = __atomic_add_fetch(&g_calls, 1, __ATOMIC_SEQ_CST);
    if (g_logged < kLogSize) {
        snprintf(g_log[g_logged], kLogText, "%s %s", call, path ? path : "");
        ++g_logged;
    }
    pthread_mutex_unlock(&g_logLock);
    if (g_failAt > 0 && (n == g_failAt || (!g_once && n > g_failAt))) {
        __atomic_add_fetch(&g_failed, 1, __ATOMIC_SEQ_CST);
        errno = g_error;
        return 1;
    }
    return 0;
}

static void* Real(const char* name);

/* Whether a call on a descriptor is one of the file system's: while the whole process is armed,
 * the standard streams, sockets, pipes and event descriptors other threads read and write (the
 * link, the event loop's wake-ups) are not counted, so that the count names the same file call on
 * every run whatever the timing of those threads. */
static int OnAFile(int fd) {
    if (t_armed || t_inside || !__atomic_load_n(&g_process, __ATOMIC_SEQ_CST))
        return 1;
    if (fd <= 2)
        return 0;
    static int (*realFstat)(int, struct stat*);
    if (!realFstat)
        realFstat = (int (*)(int, struct stat*))Real("fstat");
    struct stat st;
    ++t_inside;
    const int r = realFstat(fd, &st);
    --t_inside;
    return r == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}
/* Counts a call on a descriptor (see OnAFile); the record names the file the descriptor is open on. */
static int FailsOn(const char* call, int fd) {
    if (t_inside || !(t_armed || __atomic_load_n(&g_process, __ATOMIC_SEQ_CST)) || !OnAFile(fd))
        return 0;
    if (t_armed)
        return Fails(call, NULL);
    char link[64];
    char target[kLogText];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    target[n > 0 ? n : 0] = 0;
    /* A file made without a name (O_TMPFILE) shows its inode: the record keeps its folder only. */
    char* last = strrchr(target, '/');
    if (last && last[1] == '#')
        strcpy(last + 1, "(no name)");
    return Fails(call, target);
}
/* A stream call made to fail marks its stream as a failing read or write of the C library does,
 * so that ferror() tells it from the end of the file. */
static int FailsOnStream(const char* call, FILE* f) {
    if (!FailsOn(call, f ? fileno(f) : -1))
        return 0;
    if (f)
        f->_flags |= _IO_ERR_SEEN;
    return 1;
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
    return FailsOnStream("fwrite", f) ? 0 : real(data, size, count, f);
}
size_t fread(void* data, size_t size, size_t count, FILE* f) {
    REAL(fread);
    return FailsOnStream("fread", f) ? 0 : real(data, size, count, f);
}
int fputs(const char* text, FILE* f) {
    REAL(fputs);
    return FailsOnStream("fputs", f) ? EOF : real(text, f);
}
int fputc(int c, FILE* f) {
    REAL(fputc);
    return FailsOnStream("fputc", f) ? EOF : real(c, f);
}
int vfprintf(FILE* f, const char* format, va_list ap) {
    REAL(vfprintf);
    return FailsOnStream("fprintf", f) ? -1 : real(f, format, ap);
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
    return f && FailsOnStream("fflush", f) ? EOF : real(f);
}
ssize_t write(int fd, const void* data, size_t size) {
    REAL(write);
    return FailsOn("write", fd) ? -1 : real(fd, data, size);
}
ssize_t read(int fd, void* data, size_t size) {
    REAL(read);
    return FailsOn("read", fd) ? -1 : real(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
    REAL(pwrite);
    return FailsOn("pwrite", fd) ? -1 : real(fd, data, size, at);
}
ssize_t pread(int fd, void* data, size_t size, off_t at) {
    REAL(pread);
    return FailsOn("pread", fd) ? -1 : real(fd, data, size, at);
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
    return FailsOn("ftruncate", fd) ? -1 : real(fd, size);
}
int fsync(int fd) {
    REAL(fsync);
    return FailsOn("fsync", fd) ? -1 : real(fd);
}
int fdatasync(int fd) {
    REAL(fdatasync);
    return FailsOn("fdatasync", fd) ? -1 : real(fd);
}
int stat(const char* path, struct stat* st) {
    REAL(stat);
    return Fails("stat", path) ? -1 : real(path, st);
}
int fstat(int fd, struct stat* st) {
    REAL(fstat);
    return FailsOn("fstat", fd) ? -1 : real(fd, st);
}
DIR* opendir(const char* path) {
    REAL(opendir);
    return Fails("opendir", path) ? NULL : real(path);
}
int lstat(const char* path, struct stat* st) {
    REAL(lstat);
    return Fails("lstat", path) ? -1 : real(path, st);
}
int fstatat(int dir, const char* path, struct stat* st, int flags) {
    REAL(fstatat);
    return Fails("fstatat", path) ? -1 : real(dir, path, st, flags);
}
DIR* fdopendir(int fd) {
    REAL(fdopendir);
    return FailsOn("fdopendir", fd) ? NULL : real(fd);
}
/* A listing that fails part way (the C library sets errno and gives no entry). */
struct dirent* readdir(DIR* dir) {
    REAL(readdir);
    return FailsOn("readdir", dirfd(dir)) ? NULL : real(dir);
}
struct dirent64* readdir64(DIR* dir) {
    REAL(readdir64);
    return FailsOn("readdir", dirfd(dir)) ? NULL : real(dir);
}
int unlinkat(int dir, const char* path, int flags) {
    REAL(unlinkat);
    return Fails("unlinkat", path) ? -1 : real(dir, path, flags);
}
int rmdir(const char* path) {
    REAL(rmdir);
    return Fails("rmdir", path) ? -1 : real(path);
}
int remove(const char* path) {
    REAL(remove);
    return Fails("remove", path) ? -1 : real(path);
}
