/* Tovra_qsort: the general-purpose in-place sort of Tovra-SAT, exported from
 * the MEX module beside mexFunction. The order it leaves, for equal elements
 * too, follows from its fixed sequence of comparisons and exchanges, so a
 * given comparator and input always give the same result. */
#ifndef TOVRA_QSORT_H
#define TOVRA_QSORT_H

#include <stdint.h>

#if defined(_WIN32)
#define TOVRA_EXPORT __declspec(dllexport)
#else
#define TOVRA_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sorts nmemb elements of size bytes (size > 0) at base. compar returns a
 * negative, zero or positive int when its first argument sorts before, with
 * or after its second; it may be asymmetric and never return 0. */
TOVRA_EXPORT void Tovra_qsort(void *base, uint32_t nmemb, uint32_t size,
                              int (*compar)(const void *, const void *));

#ifdef __cplusplus
}
#endif

#endif
