/*
 * Replaces C library entry points with wrappers that count a call for the current thread and then
 * hand it to the next definition in lookup order. One macro list yields the enum and the name
 * table, and the enum indexes the per-thread counters and the cached next pointers. A guard copies
 * the counters when it is made and reports the difference later, so it must be made, read and
 * destroyed on the same thread. Pauses raise a second per-thread depth that keeps calls from
 * counting.
 */
#include "tests/support/SystemCallGuard.h"

// The entry points are defined here as the C library declares them, without the
// inline wrappers of source fortification.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The interposed entry points, with the names they are looked up and shown by.
#define TSV_ENTRIES(X)                                                                                            \
    X(pthread_mutex_lock) X(pthread_mutex_trylock) X(pthread_mutex_timedlock) X(pthread_mutex_clocklock)           \
    X(pthread_cond_wait) X(pthread_cond_timedwait) X(pthread_cond_clockwait) X(pthread_cond_signal)                \
    X(pthread_cond_broadcast) X(pthread_rwlock_rdlock) X(pthread_rwlock_wrlock) X(pthread_rwlock_tryrdlock)        \
    X(pthread_rwlock_trywrlock) X(pthread_spin_lock) X(sem_wait) X(sem_timedwait) X(sem_post) X(syscall) X(read)   \
    X(__read_chk) X(readv) X(write) X(writev) X(open) X(open64) X(__open_2) X(__open64_2) X(openat) X(openat64) X(close) X(fopen)            \
    X(fopen64) X(fclose) X(nanosleep) X(clock_nanosleep) X(usleep) X(sched_yield) X(poll) X(fwrite) X(fputs)       \
    X(fputc) X(putc) X(puts) X(putchar) X(printf) X(__printf_chk) X(fprintf) X(__fprintf_chk) X(vprintf)           \
    X(__vprintf_chk) X(vfprintf) X(__vfprintf_chk) X(fflush) X(__cxa_allocate_exception)

// The index of an entry's counter, cached pointer and name. A new entry point needs its name in
// TSV_ENTRIES and a wrapper below. The two operators stand outside the list because their names
// contain a space, which k_##name could not paste.
enum Entry : int {
#define TSV_ENUM(name) k_##name,
    TSV_ENTRIES(TSV_ENUM)
#undef TSV_ENUM
    k_operator_new,
    k_operator_delete,
    kEntryCount
};
// start_ has kMaxEntries slots and the loops run to kEntryCount, so a longer list must stop the
// build here rather than write past the array.
static_assert(kEntryCount <= static_cast<int>(tsv::test::SystemCallGuard::kMaxEntries));

// Serves as the dlsym name as well as the text in calls(), so the order must match Entry. The two
// operator names are only shown, never looked up.
constexpr const char* kNames[kEntryCount] = {
#define TSV_NAME(name) #name,
    TSV_ENTRIES(TSV_NAME)
#undef TSV_NAME
    "operator new",
    "operator delete",
};

// Trivially initialised, so that reaching them never runs code (nor takes a lock).
thread_local int t_armed = 0;
// A depth, not a flag, so that calls() can pause inside a live Pause without ending it.
thread_local int t_paused = 0;
// Only grows and is never reset; guards can nest because each one subtracts its own starting
// values.
thread_local std::size_t t_counts[kEntryCount];

std::atomic<void*> g_next[kEntryCount];

inline void note(Entry entry) {
    if (t_armed > 0 && t_paused == 0) ++t_counts[entry];
}

// The definition after this program's: the C library's, or a sanitizer's.
template <typename F>
F next(Entry entry) {
    // Two threads may both find null here. They look up the same symbol and store the same
    // pointer, so no lock is needed, and a pthread lock would come back through these wrappers.
    void* p = g_next[entry].load(std::memory_order_acquire);
    if (!p) {
        p = dlsym(RTLD_NEXT, kNames[entry]);
        // Without a next definition the call could not be passed on. Throwing instead would run
        // through the __cxa_allocate_exception wrapper and back here.
        if (!p) std::abort();
        g_next[entry].store(p, std::memory_order_release);
    }
    return reinterpret_cast<F>(p);
}

#define TSV_NEXT(name) next<decltype(&::name)>(k_##name)

}  // namespace

namespace tsv::test {

SystemCallGuard::SystemCallGuard() {
    // With 5 locks counted so far start_ holds 5, and two more give 7 - 5 = 2.
    for (int i = 0; i < kEntryCount; ++i) start_[i] = t_counts[i];
    ++t_armed;
}

SystemCallGuard::~SystemCallGuard() { --t_armed; }

std::size_t SystemCallGuard::count() const {
    std::size_t total = 0;
    for (int i = 0; i < kEntryCount; ++i) total += t_counts[i] - start_[i];
    return total;
}

std::string SystemCallGuard::calls() const {
    ++t_paused;  // building the text allocates
    std::string text;
    for (int i = 0; i < kEntryCount; ++i) {
        // Entries without new calls are left out, so the text is empty exactly when count() is 0.
        // The order is that of Entry, not of time.
        if (t_counts[i] == start_[i]) continue;
        if (!text.empty()) text += ", ";
        text += kNames[i];
        text += ' ';
        text += std::to_string(t_counts[i] - start_[i]);
    }
    --t_paused;
    return text;
}

// Pauses nest, and one made before the guard holds back its counts as well.
SystemCallGuard::Pause::Pause() { ++t_paused; }
SystemCallGuard::Pause::~Pause() { --t_paused; }

}  // namespace tsv::test

// ---- the interposed entry points -----------------------------------------------------

extern "C" {

// Notes before passing on, so calls that block or fail count too. It fits only entry points that
// return int and take fixed arguments.
#define TSV_PASS(name, signature, ...)     \
    int name signature {                   \
        note(k_##name);                    \
        return TSV_NEXT(name)(__VA_ARGS__); \
    }

TSV_PASS(pthread_mutex_lock, (pthread_mutex_t* m), m)
TSV_PASS(pthread_mutex_trylock, (pthread_mutex_t* m), m)
TSV_PASS(pthread_mutex_timedlock, (pthread_mutex_t* m, const struct timespec* t), m, t)
TSV_PASS(pthread_mutex_clocklock, (pthread_mutex_t* m, clockid_t c, const struct timespec* t), m, c, t)
TSV_PASS(pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), c, m)
TSV_PASS(pthread_cond_timedwait, (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t), c, m, t)
TSV_PASS(pthread_cond_clockwait, (pthread_cond_t* c, pthread_mutex_t* m, clockid_t k, const struct timespec* t), c, m,
         k, t)
TSV_PASS(pthread_cond_signal, (pthread_cond_t* c), c)
TSV_PASS(pthread_cond_broadcast, (pthread_cond_t* c), c)
TSV_PASS(pthread_rwlock_rdlock, (pthread_rwlock_t* l), l)
TSV_PASS(pthread_rwlock_wrlock, (pthread_rwlock_t* l), l)
TSV_PASS(pthread_rwlock_tryrdlock, (pthread_rwlock_t* l), l)
TSV_PASS(pthread_rwlock_trywrlock, (pthread_rwlock_t* l), l)
TSV_PASS(pthread_spin_lock, (pthread_spinlock_t* l), l)
TSV_PASS(sem_wait, (sem_t* s), s)
TSV_PASS(sem_timedwait, (sem_t* s, const struct timespec* t), s, t)
TSV_PASS(sem_post, (sem_t* s), s)
TSV_PASS(close, (int fd), fd)
TSV_PASS(fclose, (FILE * f), f)
TSV_PASS(nanosleep, (const struct timespec* r, struct timespec* rem), r, rem)
TSV_PASS(clock_nanosleep, (clockid_t c, int flags, const struct timespec* r, struct timespec* rem), c, flags, r, rem)
TSV_PASS(usleep, (useconds_t us), us)
TSV_PASS(sched_yield, (void))
TSV_PASS(poll, (struct pollfd* fds, nfds_t n, int timeout), fds, n, timeout)
TSV_PASS(fputs, (const char* s, FILE* f), s, f)
TSV_PASS(fputc, (int c, FILE* f), c, f)
TSV_PASS(putc, (int c, FILE* f), c, f)
TSV_PASS(puts, (const char* s), s)
TSV_PASS(putchar, (int c), c)
TSV_PASS(fflush, (FILE * f), f)
TSV_PASS(vprintf, (const char* format, va_list ap), format, ap)
TSV_PASS(__vprintf_chk, (int flag, const char* format, va_list ap), flag, format, ap)
TSV_PASS(vfprintf, (FILE * f, const char* format, va_list ap), f, format, ap)
TSV_PASS(__vfprintf_chk, (FILE * f, int flag, const char* format, va_list ap), f, flag, format, ap)

#undef TSV_PASS

ssize_t read(int fd, void* buffer, size_t size) {
    // Written out because TSV_PASS returns int, which would cut a ssize_t above 2147483647.
    note(k_read);
    return TSV_NEXT(read)(fd, buffer, size);
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room);
ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room) {
    note(k___read_chk);
    return TSV_NEXT(__read_chk)(fd, buffer, size, room);
}

ssize_t readv(int fd, const struct iovec* v, int n) {
    note(k_readv);
    return TSV_NEXT(readv)(fd, v, n);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    note(k_write);
    return TSV_NEXT(write)(fd, buffer, size);
}

ssize_t writev(int fd, const struct iovec* v, int n) {
    note(k_writev);
    return TSV_NEXT(writev)(fd, v, n);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* f) {
    note(k_fwrite);
    return TSV_NEXT(fwrite)(data, size, count, f);
}

FILE* fopen(const char* path, const char* mode) {
    note(k_fopen);
    return TSV_NEXT(fopen)(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    note(k_fopen64);
    return TSV_NEXT(fopen64)(path, mode);
}

// The mode follows only when the flags create a file.
static mode_t mode_argument(int flags, va_list ap) {
    // O_TMPFILE shares a bit with O_DIRECTORY, so the whole mask is compared: O_RDONLY |
    // O_DIRECTORY has the shared bit alone and yields 0. Reading an argument that the caller did
    // not pass would be undefined.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

int open(const char* path, int flags, ...) {
    note(k_open);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    // A mode of 0 goes along when none was given; open ignores it unless the flags create a file.
    return TSV_NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    note(k_open64);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return TSV_NEXT(open64)(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    note(k_openat);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return TSV_NEXT(openat)(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    note(k_openat64);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = mode_argument(flags, ap);
    va_end(ap);
    return TSV_NEXT(openat64)(dir, path, flags, mode);
}

// What fortified callers call when the flags are not known at compile time.
int __open_2(const char* path, int flags);
int __open_2(const char* path, int flags) {
    note(k___open_2);
    return TSV_NEXT(__open_2)(path, flags);
}

int __open64_2(const char* path, int flags);
int __open64_2(const char* path, int flags) {
    note(k___open64_2);
    return TSV_NEXT(__open64_2)(path, flags);
}

long syscall(long number, ...) {
    note(k_syscall);
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long& v : a) v = va_arg(ap, long);
    va_end(ap);
    return TSV_NEXT(syscall)(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int printf(const char* format, ...) {
    note(k_printf);
    va_list ap;
    va_start(ap, format);
    // A variable argument list cannot be forwarded as such, so the va_list form finishes the job.
    // It is fetched with next rather than called by name, which would enter the vprintf wrapper
    // and count one printf twice.
    const int n = next<int (*)(const char*, va_list)>(k_vprintf)(format, ap);
    va_end(ap);
    return n;
}

int __printf_chk(int flag, const char* format, ...);
int __printf_chk(int flag, const char* format, ...) {
    note(k___printf_chk);
    va_list ap;
    va_start(ap, format);
    // Uses the checked va_list form, so that the caller's fortification flag still takes effect.
    const int n = next<int (*)(int, const char*, va_list)>(k___vprintf_chk)(flag, format, ap);
    va_end(ap);
    return n;
}

int fprintf(FILE* f, const char* format, ...) {
    note(k_fprintf);
    va_list ap;
    va_start(ap, format);
    const int n = next<int (*)(FILE*, const char*, va_list)>(k_vfprintf)(f, format, ap);
    va_end(ap);
    return n;
}

int __fprintf_chk(FILE* f, int flag, const char* format, ...);
int __fprintf_chk(FILE* f, int flag, const char* format, ...) {
    note(k___fprintf_chk);
    va_list ap;
    va_start(ap, format);
    const int n = next<int (*)(FILE*, int, const char*, va_list)>(k___vfprintf_chk)(f, flag, format, ap);
    va_end(ap);
    return n;
}

// Called by AllocationCounter's operator new (true) and delete (false).
void tsv_test_heap_call(bool allocation) noexcept { note(allocation ? k_operator_new : k_operator_delete); }

void* __cxa_allocate_exception(size_t size) noexcept {
    // A throw expression asks here for the exception's storage, so this is where throws are
    // counted; a bare rethrow allocates nothing and does not count.
    note(k___cxa_allocate_exception);
    return next<void* (*)(size_t)>(k___cxa_allocate_exception)(size);
}

}  // extern "C"

