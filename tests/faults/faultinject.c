/* SPDX-License-Identifier: MIT */
/*
 * Test-only seam, loaded with LD_PRELOAD: makes chosen file calls fail where the machine
 * cannot make the fault for real. Each fault is armed by an environment variable that the
 * test sets around the operation under test:
 *
 *   QUILLORA_FAULT_PWRITE=errno:N    pwrite succeeds for N bytes in all, then fails (pwritev
 *                                    too: while armed it writes one piece at a time)
 *   QUILLORA_FAULT_PWRITE=kill:N     pwrite succeeds for N bytes in all, then the process is
 *                                    killed (SIGKILL), as by kill -9
 *   QUILLORA_FAULT_FSYNC=errno       fsync fails
 *   QUILLORA_FAULT_RENAME=errno      rename fails
 *   QUILLORA_FAULT_MKOSTEMP=errno    no temporary file can be made, named or unnamed
 *   QUILLORA_FAULT_TMPFILE=errno     no unnamed file (O_TMPFILE) can be made, as on a file
 *                                    system without them; named ones can
 *   QUILLORA_FAULT_LINKAT=errno      linkat fails (an unnamed file cannot be given a name)
 *   QUILLORA_FAULT_FTRUNCATE=errno   ftruncate fails
 *   QUILLORA_FAULT_FALLOCATE=errno   fallocate and posix_fallocate fail; EOPNOTSUPP stands
 *                                    for a file system without native reservation, where
 *                                    glibc's posix_fallocate falls back to reading the file
 *                                    and so fails with EBADF on a write-only descriptor
 *   QUILLORA_FAULT_SWAP=PATH         just before PATH is opened for writing, PATH.swap is
 *                                    renamed over it (a file swapped after it was examined)
 *   QUILLORA_FAULT_READ=errno        read from a regular file fails
 *   QUILLORA_FAULT_READ=shrink|grow  the file loses or gains bytes after the first read
 *   QUILLORA_FAULT_SLOWCLOSE=ms      closing a file whose name is gone takes ms longer, as
 *                                    a large file takes to give its blocks back; read once
 *                                    at start-up, since other threads close files
 *
 * errno is a number or one of the names below.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static int errnoOf(const char *text)
{
    static const struct
    {
        const char *name;
        int value;
    } names[] = {{"EIO", EIO},
                 {"ENOSPC", ENOSPC},
                 {"EXDEV", EXDEV},
                 {"EBUSY", EBUSY},
                 {"EACCES", EACCES},
                 {"EROFS", EROFS},
                 {"EDQUOT", EDQUOT},
                 {"EFBIG", EFBIG},
                 {"EOPNOTSUPP", EOPNOTSUPP}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (strncmp(text, names[i].name, strlen(names[i].name)) == 0)
            return names[i].value;
    }
    return atoi(text) > 0 ? atoi(text) : EIO;
}

static const char *armed(const char *name)
{
    const char *value = getenv(name);
    return value && *value ? value : NULL;
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static unsigned long long writtenSinceArmed;
static char armedWrite[64];

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    const char *fault = armed("QUILLORA_FAULT_PWRITE");
    if (fault) {
        if (strncmp(armedWrite, fault, sizeof armedWrite) != 0) {
            strncpy(armedWrite, fault, sizeof armedWrite - 1);
            writtenSinceArmed = 0;
        }
        const char *colon = strchr(fault, ':');
        const unsigned long long allowed = colon ? strtoull(colon + 1, NULL, 10) : 0;
        if (writtenSinceArmed >= allowed) {
            if (strncmp(fault, "kill", 4) == 0)
                raise(SIGKILL);
            errno = errnoOf(fault);
            return -1;
        }
        if (writtenSinceArmed + count > allowed)
            count = (size_t)(allowed - writtenSinceArmed);
    }
    const ssize_t written = NEXT(pwrite)(fd, buf, count, offset);
    if (written > 0)
        writtenSinceArmed += (unsigned long long)written;
    return written;
}

ssize_t pwritev(int fd, const struct iovec *iov, int iovcnt, off_t offset)
{
    if (!armed("QUILLORA_FAULT_PWRITE"))
        return NEXT(pwritev)(fd, iov, iovcnt, offset);
    for (int i = 0; i < iovcnt; ++i) {
        if (iov[i].iov_len > 0)
            return pwrite(fd, iov[i].iov_base, iov[i].iov_len, offset);
    }
    return 0;
}

int fsync(int fd)
{
    const char *fault = armed("QUILLORA_FAULT_FSYNC");
    if (fault) {
        errno = errnoOf(fault);
        return -1;
    }
    return NEXT(fsync)(fd);
}

int rename(const char *from, const char *to)
{
    const char *fault = armed("QUILLORA_FAULT_RENAME");
    if (fault) {
        errno = errnoOf(fault);
        return -1;
    }
    return NEXT(rename)(from, to);
}

int mkostemp(char *name, int flags)
{
    const char *fault = armed("QUILLORA_FAULT_MKOSTEMP");
    if (fault) {
        errno = errnoOf(fault);
        return -1;
    }
    return NEXT(mkostemp)(name, flags);
}

int linkat(int fromFolder, const char *from, int toFolder, const char *to, int flags)
{
    const char *fault = armed("QUILLORA_FAULT_LINKAT");
    if (fault) {
        errno = errnoOf(fault);
        return -1;
    }
    return NEXT(linkat)(fromFolder, from, toFolder, to, flags);
}

int ftruncate(int fd, off_t length)
{
    const char *fault = armed("QUILLORA_FAULT_FTRUNCATE");
    if (fault) {
        errno = errnoOf(fault);
        return -1;
    }
    return NEXT(ftruncate)(fd, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    const char *fault = armed("QUILLORA_FAULT_FALLOCATE");
    if (fault) {
        errno = errnoOf(fault);
        return -1;
    }
    return NEXT(fallocate)(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length)
{
    const char *fault = armed("QUILLORA_FAULT_FALLOCATE");
    if (!fault)
        return NEXT(posix_fallocate)(fd, offset, length);
    if (errnoOf(fault) == EOPNOTSUPP)
        return (fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY ? EBADF : 0;
    return errnoOf(fault);
}

static unsigned slowClose;

__attribute__((constructor)) static void readSlowClose(void)
{
    const char *value = armed("QUILLORA_FAULT_SLOWCLOSE");
    slowClose = value ? (unsigned)atoi(value) : 0;
}

int close(int fd)
{
    struct stat st;
    if (slowClose > 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0)
        usleep(slowClose * 1000);
    return NEXT(close)(fd);
}

static void swapBeforeOpening(const char *path, int flags)
{
    const char *swapped = armed("QUILLORA_FAULT_SWAP");
    if (!swapped || (flags & O_ACCMODE) == O_RDONLY || strcmp(path, swapped) != 0)
        return;
    char from[4096];
    snprintf(from, sizeof from, "%s.swap", swapped);
    NEXT(rename)(from, swapped); /* once: afterwards PATH.swap is gone */
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        const char *fault = armed("QUILLORA_FAULT_MKOSTEMP");
        if (!fault)
            fault = armed("QUILLORA_FAULT_TMPFILE");
        if (fault) {
            errno = errnoOf(fault);
            return -1;
        }
    }
    swapBeforeOpening(path, flags);
    return NEXT(open)(path, flags, mode);
}

ssize_t read(int fd, void *buf, size_t count)
{
    const char *fault = armed("QUILLORA_FAULT_READ");
    struct stat st;
    if (!fault || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return NEXT(read)(fd, buf, count);
    const int shrink = strcmp(fault, "shrink") == 0;
    const int grow = strcmp(fault, "grow") == 0;
    if (!shrink && !grow) {
        errno = errnoOf(fault);
        return -1;
    }
    const ssize_t got = NEXT(read)(fd, buf, count);
    if (got > 0 && lseek(fd, 0, SEEK_CUR) == got) { /* after the first read only */
        char path[64];
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        const int writer = open(path, O_WRONLY | O_APPEND);
        if (writer >= 0) {
            if (shrink) {
                if (ftruncate(writer, got) != 0)
                    perror("ftruncate");
            } else {
                const char more[] = "grown while read";
                if (write(writer, more, sizeof more - 1) < 0)
                    perror("write");
            }
            close(writer);
        }
    }
    return got;
}
