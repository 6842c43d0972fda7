/* The module is compiled with hidden visibility, so that the solver's
 * names stay inside it; the entry point the host looks up must be exported
 * by name. */
#ifndef TOVRA_MEX_EXPORT_H
#define TOVRA_MEX_EXPORT_H

#if defined(_WIN32)
#define TOVRA_MEX_EXPORT __declspec(dllexport)
#else
#define TOVRA_MEX_EXPORT __attribute__((visibility("default")))
#endif

#endif
