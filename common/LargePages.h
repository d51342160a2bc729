#pragma once
// Large lists (a digest of hundreds of thousands of peptide records) are written into memory the
// process has never touched, and every first touch of a 4 KB page costs a page fault, which is dear on
// virtual machines. Asking the kernel for 2 MB pages over such a block cuts the faults by 512; where
// the kernel has none to give (or does not know the request) nothing changes.
#include <cstddef>

// Asks for large pages over the whole 2 MB pieces inside [pStart, pStart + iBytes). Call it before
// the memory is first written; a block smaller than 4 MB is left alone.
void AdviseLargePages(const void* pStart, size_t iBytes);
