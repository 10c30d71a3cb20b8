/* Binds the tool, the stand-in host libraries and the simulated SDK to the C
 * library of manylinux_2_28 (glibc 2.28: RHEL 8, Debian 10, Ubuntu 20.04 and
 * later), although the build machine's glibc is newer. They carry the C++
 * runtime inside (static libstdc++, its symbols hidden), and that runtime and
 * our own code were compiled against the build machine's glibc, so their
 * references name newer symbol versions: functions that moved from libpthread
 * and libdl into libc (GLIBC_2.34), stat as a function of its own (2.33),
 * the single-thread flag (2.32), arc4random (2.36), pthread_cond_clockwait.
 *
 * The link redirects each such reference (ld --wrap, cmake/Manylinux.cmake) to
 * the __wrap_ function of the same name here, which calls the oldest version of
 * the function that every x86-64 glibc defines, or does the same work with
 * functions that glibc 2.28 has. The files name libpthread.so.0 and libdl.so.2
 * as needed: an older glibc defines those functions there only.
 *
 * The readelf check of the release (tests/package/check-linux-elf.sh) lists
 * every symbol version the files need; a reference this file does not cover
 * shows there. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#if !defined(__x86_64__) || !defined(__GLIBC__)
#error "the manylinux_2_28 bindings are written for x86-64 glibc"
#endif

#define TB_HIDDEN __attribute__((visibility("hidden")))

/* libstdc++ skips atomic operations when glibc says the process is
 * single-threaded; glibc before 2.32 has no such flag. Here it always says
 * "not single-threaded", so the atomic operations are always used. */
TB_HIDDEN char __libc_single_threaded = 0;

/* A reference to the oldest version of a function: tb_old_NAME is NAME@VERSION. */
#define TB_OLD(ret, name, version, params) \
  ret tb_old_##name params;                \
  __asm__(".symver tb_old_" #name "," #name "@" version);

/* A function that only changed its version: the wrapper calls the old one. */
#define TB_REBIND(ret, name, version, params, args) \
  TB_OLD(ret, name, version, params)                \
  TB_HIDDEN ret __wrap_##name params;               \
  ret __wrap_##name params {                        \
    return tb_old_##name args;                      \
  }

/* Threads: in libpthread.so.0 before glibc 2.34. */
TB_REBIND(int, pthread_create, "GLIBC_2.2.5",
          (pthread_t * thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg),
          (thread, attr, start, arg))
TB_REBIND(int, pthread_detach, "GLIBC_2.2.5", (pthread_t thread), (thread))
TB_REBIND(int, pthread_join, "GLIBC_2.2.5", (pthread_t thread, void **result), (thread, result))
TB_REBIND(int, pthread_once, "GLIBC_2.2.5", (pthread_once_t * once, void (*init)(void)), (once, init))
TB_REBIND(int, pthread_key_create, "GLIBC_2.2.5", (pthread_key_t * key, void (*destructor)(void *)), (key, destructor))
TB_REBIND(int, __pthread_key_create, "GLIBC_2.2.5", (pthread_key_t * key, void (*destructor)(void *)),
          (key, destructor))
TB_REBIND(int, pthread_key_delete, "GLIBC_2.2.5", (pthread_key_t key), (key))
TB_REBIND(void *, pthread_getspecific, "GLIBC_2.2.5", (pthread_key_t key), (key))
TB_REBIND(int, pthread_setspecific, "GLIBC_2.2.5", (pthread_key_t key, const void *value), (key, value))
TB_REBIND(int, pthread_rwlock_rdlock, "GLIBC_2.2.5", (pthread_rwlock_t * lock), (lock))
TB_REBIND(int, pthread_rwlock_wrlock, "GLIBC_2.2.5", (pthread_rwlock_t * lock), (lock))
TB_REBIND(int, pthread_rwlock_unlock, "GLIBC_2.2.5", (pthread_rwlock_t * lock), (lock))
TB_REBIND(int, pthread_sigmask, "GLIBC_2.2.5", (int how, const sigset_t *set, sigset_t *old), (how, set, old))
TB_REBIND(int, pthread_condattr_setclock, "GLIBC_2.3.3", (pthread_condattr_t * attr, clockid_t clock), (attr, clock))

/* The loader: in libdl.so.2 before glibc 2.34. */
TB_REBIND(void *, dlopen, "GLIBC_2.2.5", (const char *file, int mode), (file, mode))
TB_REBIND(void *, dlsym, "GLIBC_2.2.5", (void *handle, const char *name), (handle, name))
TB_REBIND(int, dlclose, "GLIBC_2.2.5", (void *handle), (handle))
TB_REBIND(char *, dlerror, "GLIBC_2.2.5", (void), ())
TB_REBIND(int, dladdr, "GLIBC_2.2.5", (const void *address, Dl_info *info), (address, info))

/* stat and its siblings: before glibc 2.33 only the __xstat family, whose
 * first argument is the layout of struct stat (1 on x86-64). */
enum { kStatLayout = 1 };
TB_OLD(int, __xstat, "GLIBC_2.2.5", (int layout, const char *path, struct stat *buffer))
TB_OLD(int, __lxstat, "GLIBC_2.2.5", (int layout, const char *path, struct stat *buffer))
TB_OLD(int, __fxstat, "GLIBC_2.2.5", (int layout, int fd, struct stat *buffer))
TB_OLD(int, __xstat64, "GLIBC_2.2.5", (int layout, const char *path, struct stat64 *buffer))
TB_OLD(int, __lxstat64, "GLIBC_2.2.5", (int layout, const char *path, struct stat64 *buffer))
TB_OLD(int, __fxstat64, "GLIBC_2.2.5", (int layout, int fd, struct stat64 *buffer))
TB_OLD(int, __fxstatat64, "GLIBC_2.4", (int layout, int dir, const char *path, struct stat64 *buffer, int flags))
TB_HIDDEN int __wrap_stat(const char *path, struct stat *buffer);
TB_HIDDEN int __wrap_lstat(const char *path, struct stat *buffer);
TB_HIDDEN int __wrap_fstat(int fd, struct stat *buffer);
TB_HIDDEN int __wrap_stat64(const char *path, struct stat64 *buffer);
TB_HIDDEN int __wrap_lstat64(const char *path, struct stat64 *buffer);
TB_HIDDEN int __wrap_fstat64(int fd, struct stat64 *buffer);
TB_HIDDEN int __wrap_fstatat64(int dir, const char *path, struct stat64 *buffer, int flags);
int __wrap_stat(const char *path, struct stat *buffer) {
  return tb_old___xstat(kStatLayout, path, buffer);
}
int __wrap_lstat(const char *path, struct stat *buffer) {
  return tb_old___lxstat(kStatLayout, path, buffer);
}
int __wrap_fstat(int fd, struct stat *buffer) {
  return tb_old___fxstat(kStatLayout, fd, buffer);
}
int __wrap_stat64(const char *path, struct stat64 *buffer) {
  return tb_old___xstat64(kStatLayout, path, buffer);
}
int __wrap_lstat64(const char *path, struct stat64 *buffer) {
  return tb_old___lxstat64(kStatLayout, path, buffer);
}
int __wrap_fstat64(int fd, struct stat64 *buffer) {
  return tb_old___fxstat64(kStatLayout, fd, buffer);
}
int __wrap_fstatat64(int dir, const char *path, struct stat64 *buffer, int flags) {
  return tb_old___fxstatat64(kStatLayout, dir, path, buffer, flags);
}

/* A wait until a point of a given clock (glibc 2.30). libstdc++ calls it for
 * std::condition_variable, whose condition variables use the real-time clock,
 * with a point of the monotonic clock: the wait is for the same span, measured
 * against the real-time clock, which is what libstdc++ itself does where the
 * function is missing. */
TB_HIDDEN int __wrap_pthread_cond_clockwait(pthread_cond_t *cond, pthread_mutex_t *mutex, clockid_t clock,
                                            const struct timespec *until);
int __wrap_pthread_cond_clockwait(pthread_cond_t *cond, pthread_mutex_t *mutex, clockid_t clock,
                                  const struct timespec *until) {
  if (clock == CLOCK_REALTIME) return pthread_cond_timedwait(cond, mutex, until);
  if (clock != CLOCK_MONOTONIC) return EINVAL;
  struct timespec now, real;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0 || clock_gettime(CLOCK_REALTIME, &real) != 0) return EINVAL;
  long long seconds = (long long)until->tv_sec - now.tv_sec + real.tv_sec;
  long long nanoseconds = (long long)until->tv_nsec - now.tv_nsec + real.tv_nsec;
  while (nanoseconds < 0) {
    nanoseconds += 1000000000;
    --seconds;
  }
  while (nanoseconds >= 1000000000) {
    nanoseconds -= 1000000000;
    ++seconds;
  }
  struct timespec deadline = {(time_t)seconds, (long)nanoseconds};
  return pthread_cond_timedwait(cond, mutex, &deadline);
}

/* Random words for std::random_device (glibc 2.36): from getrandom (2.25),
 * else from /dev/urandom; like arc4random, it ends the process when the
 * system has no randomness to give. */
TB_HIDDEN uint32_t __wrap_arc4random(void);
uint32_t __wrap_arc4random(void) {
  uint32_t value = 0;
  for (;;) {
    const ssize_t got = getrandom(&value, sizeof value, 0);
    if (got == (ssize_t)sizeof value) return value;
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const ssize_t got = read(fd, &value, sizeof value);
    close(fd);
    if (got == (ssize_t)sizeof value) return value;
  }
  abort();
}
