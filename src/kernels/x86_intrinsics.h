// The x86 vector intrinsics, for the code that runs behind a run-time check
// of the processor.  GCC 12 warns that the "undefined" registers its own
// AVX-512 intrinsics start from (a register initialised from itself) may be
// used uninitialised; the warning is placed in its header, so it is turned
// off for the header alone.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
