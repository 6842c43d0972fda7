/* A host for the gateway in unit tests: just the MEX operations the gateway
 * uses, with the meanings it relies on, backed by fake_host.cpp instead of
 * MATLAB or Octave. Sizes are size_t, as in MATLAB's large-array API, so
 * that the gateway is also compiled against an unsigned mwSize (Octave's is
 * signed). */
#ifndef TOVRA_FAKEMEX_MEX_H
#define TOVRA_FAKEMEX_MEX_H

#include <stddef.h>

typedef size_t mwSize;
typedef size_t mwIndex;

struct mxArray; /* defined in fake_host.h, opaque to the gateway */
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;

#ifdef __cplusplus
extern "C" {
#endif

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Throws fakemex::mex_error with the identifier and the formatted text. */
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);
/* Appends the formatted text to fakemex::printed. */
int mexPrintf(const char *format, ...);
/* Keeps the handler in fakemex::at_exit_handler; returns 0. */
int mexAtExit(void (*handler)(void));

double *mxGetPr(const mxArray *array);
mwIndex *mxGetJc(const mxArray *array);
mwIndex *mxGetIr(const mxArray *array);
/* Rows, and the product of the other dimensions, as in MATLAB. */
size_t mxGetM(const mxArray *array);
size_t mxGetN(const mxArray *array);
mwSize mxGetNumberOfDimensions(const mxArray *array);
bool mxIsSparse(const mxArray *array);
bool mxIsDouble(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsEmpty(const mxArray *array);
/* All zeros; owned by the fake host until fakemex::arrays_release. */
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);

#ifdef __cplusplus
}
#endif

#endif
