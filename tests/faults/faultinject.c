/* SPDX-License-Identifier: MIT */
/*
 * Test-only seam, loaded with LD_PRELOAD: makes chosen file calls fail where the machine
 * cannot make the fault for real. Each fault is armed by an environment variable that the
 * test sets around the operation under test:
 *
 *   QUILLORA_FAULT_PWRITE=errno:N    pwrite succeeds for N bytes in all, then fails
 *   QUILLORA_FAULT_FSYNC=errno       fsync fails
 *   QUILLORA_FAULT_RENAME=errno      rename fails
 *   QUILLORA_FAULT_MKOSTEMP=errno    no temporary file can be made
 *   QUILLORA_FAULT_FALLOCATE=errno   posix_fallocate fails
 *   QUILLORA_FAULT_READ=errno        read from a regular file fails
 *   QUILLORA_FAULT_READ=shrink|grow  the file loses or gains bytes after the first read
 *
 * errno is a number or one of the names below.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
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
                 {"EFBIG", EFBIG}};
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

int posix_fallocate(int fd, off_t offset, off_t length)
{
    const char *fault = armed("QUILLORA_FAULT_FALLOCATE");
    if (fault)
        return errnoOf(fault);
    return NEXT(posix_fallocate)(fd, offset, length);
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
