// SPDX-License-Identifier: MIT
#include "allocationfault.h"

extern "C" {
void quillora_arm_allocation_fault(std::size_t bytes);
unsigned long quillora_allocations_refused();
int quillora_allocation_fault_available();
}

bool LargeAllocationFault::available()
{
    return quillora_allocation_fault_available() != 0;
}

// The count is read before arming, so that fired() compares against the refusals made earlier in
// the process.
LargeAllocationFault::LargeAllocationFault(std::size_t bytes)
    : m_refusedBefore(quillora_allocations_refused())
{
    quillora_arm_allocation_fault(bytes);
}

LargeAllocationFault::~LargeAllocationFault()
{
    // Zero disarms malloc altogether, so an outer fault does not outlive an inner one.
    quillora_arm_allocation_fault(0);
}

bool LargeAllocationFault::fired() const
{
    return quillora_allocations_refused() != m_refusedBefore;
}
