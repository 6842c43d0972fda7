/* Tovra-SAT's additions to IPASIR that ipasir.h does not carry: a tool that
 * wants them includes this header beside ipasir.h. An unmodified IPASIR
 * tool reaches the profile through the environment instead: ipasir_init
 * reads TOVRA_SAT_PROFILE ("default" or "modern") for each new solver, and
 * an unknown or empty value leaves the default profile. */
#ifndef TOVRA_SAT_TOVRA_IPASIR_H
#define TOVRA_SAT_TOVRA_IPASIR_H

#ifdef __cplusplus
extern "C" {
#endif

/* Chooses the search profile of solver by name for its solves from now on:
 * "default" (the standard search) or "modern" (glue tiers, moving-average
 * and stable restarts, target phases; deterministic, with its own models
 * and counts). Returns 1, or 0 for an unknown name or a solver out of
 * order, which leaves the profile as it was. Valid in every state. */
int tovra_ipasir_set_profile(void *solver, const char *name);

#ifdef __cplusplus
}
#endif

#endif
