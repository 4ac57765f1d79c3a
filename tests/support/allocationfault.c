/* SPDX-License-Identifier: MIT */
/*
 * The allocation seam of LargeAllocationFault: this malloc takes the place of the C
 * library's for the whole test program (a program's own definition comes first), and
 * hands every request to the library's allocator unless it is armed and the request is
 * large. The memory comes from the same allocator, so the library's free takes it back.
 */
#include <errno.h>
#include <stddef.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLORA_SANITIZED 1
#endif
#endif

static volatile size_t threshold; /* 0: not armed */
static volatile unsigned long refused;

void quillora_arm_allocation_fault(size_t bytes)
{
    threshold = bytes;
}

unsigned long quillora_allocations_refused(void)
{
    return refused;
}

#ifdef QUILLORA_SANITIZED

int quillora_allocation_fault_available(void)
{
    return 0;
}

#else

extern void *__libc_malloc(size_t size);

int quillora_allocation_fault_available(void)
{
    return 1;
}

void *malloc(size_t size)
{
    if (threshold != 0 && size >= threshold) {
        ++refused;
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

#endif
