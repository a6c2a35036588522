/* A write that fails once, for fault-injection tests. Preloaded into a
 * program (LD_PRELOAD), it makes the first write(2) to the file named by
 * ZARNV2_FAIL_WRITE_PATH that starts at or beyond the byte offset
 * ZARNV2_FAIL_WRITE_AT fail with EIO, writing nothing; every other write goes
 * through unchanged. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef ssize_t (*write_fn)(int, const void*, size_t);

static int failed_once;

static int is_target(int fd) {
    const char* want = getenv("ZARNV2_FAIL_WRITE_PATH");
    if (want == NULL || fd < 0) return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return strcmp(path, want) == 0;
}

ssize_t write(int fd, const void* buf, size_t count) {
    static write_fn next;
    if (next == NULL) next = (write_fn)dlsym(RTLD_NEXT, "write");
    if (!__atomic_load_n(&failed_once, __ATOMIC_ACQUIRE) && is_target(fd)) {
        const char* at = getenv("ZARNV2_FAIL_WRITE_AT");
        const off_t from = at != NULL ? (off_t)strtoll(at, NULL, 10) : 0;
        if (lseek(fd, 0, SEEK_CUR) >= from && !__atomic_exchange_n(&failed_once, 1, __ATOMIC_ACQ_REL)) {
            errno = EIO;
            return -1;
        }
    }
    return next(fd, buf, count);
}
