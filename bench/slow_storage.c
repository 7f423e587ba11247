/* An LD_PRELOAD library that makes every open, read and write of a dynamically linked program
 * wait 2 ms first, as each is a round trip to a network share (SMB or NFS) of 1 to 5 ms; but for
 * standard input, output and error, which are no files of the share. Built with 64-bit offsets,
 * as the programs it slows are. Used by bench/slow_storage.sh. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

static void round_trip(void)
{
    const struct timespec two_milliseconds = {0, 2 * 1000 * 1000};
    nanosleep(&two_milliseconds, NULL);
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int openat(int folder, const char* path, int flags, ...)
{
    va_list more;
    va_start(more, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(more, mode_t) : 0;
    va_end(more);
    round_trip();
    return NEXT(openat)(folder, path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list more;
    va_start(more, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(more, mode_t) : 0;
    va_end(more);
    round_trip();
    return NEXT(open)(path, flags, mode);
}

static void round_trip_of(int descriptor)
{
    if (descriptor > 2) {
        round_trip();
    }
}

ssize_t read(int descriptor, void* bytes, size_t count)
{
    round_trip_of(descriptor);
    return NEXT(read)(descriptor, bytes, count);
}

ssize_t pread(int descriptor, void* bytes, size_t count, off_t offset)
{
    round_trip_of(descriptor);
    return NEXT(pread)(descriptor, bytes, count, offset);
}

ssize_t write(int descriptor, const void* bytes, size_t count)
{
    round_trip_of(descriptor);
    return NEXT(write)(descriptor, bytes, count);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset)
{
    round_trip_of(descriptor);
    return NEXT(pwrite)(descriptor, bytes, count, offset);
}
