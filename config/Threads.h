#pragma once
// The threads of the data-parallel loops: how many to use and which one is running.
#ifdef _OPENMP
#include <omp.h>
#endif

// `requested` threads, or every core for 0 or less (one thread without OpenMP).
inline int ThreadCount(int requested)
{
#ifdef _OPENMP
    return requested > 0 ? requested : omp_get_max_threads();
#else
    (void)requested;
    return 1;
#endif
}

// The number of the calling thread inside a parallel region (0 outside one).
inline int ThreadNumber()
{
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
}
