/* A host for the gateway in unit tests: just the MEX operations the gateway
 * uses, with the meanings it relies on, backed by fake_host.cpp instead of
 * MATLAB or Octave. Sizes are size_t, as in MATLAB's large-array API, so
 * that the gateway is also compiled against an unsigned mwSize (Octave's is
 * signed). */
#ifndef TOVRA_FAKEMEX_MEX_H
#define TOVRA_FAKEMEX_MEX_H

#include <stddef.h>

/* Tells the gateway which host's interrupt query to use; a build that
 * defines TOVRA_FAKEMEX_AS_MATLAB compiles MATLAB's instead (compile-only:
 * the two MATLAB calls below have no definition here). */
#ifndef TOVRA_FAKEMEX_AS_MATLAB
#define TOVRA_FAKEMEX 1
#endif

typedef size_t mwSize;
typedef size_t mwIndex;
typedef bool mxLogical; /* as in MATLAB's C++ API */

struct mxArray; /* defined in fake_host.h, opaque to the gateway */
typedef enum { mxREAL, mxCOMPLEX } mxComplexity;
typedef enum {
  mxUNKNOWN_CLASS,
  mxCELL_CLASS,
  mxSTRUCT_CLASS,
  mxLOGICAL_CLASS,
  mxCHAR_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT8_CLASS,
  mxUINT8_CLASS,
  mxINT16_CLASS,
  mxUINT16_CLASS,
  mxINT32_CLASS,
  mxUINT32_CLASS,
  mxINT64_CLASS,
  mxUINT64_CLASS,
  mxFUNCTION_CLASS
} mxClassID;

#ifdef __cplusplus
extern "C" {
#endif

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

/* Throws fakemex::mex_error with the identifier and the formatted text. */
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);
/* Appends the formatted text to fakemex::printed. */
int mexPrintf(const char *format, ...);
/* Appends the statement to fakemex::evaluated; returns 0. */
int mexEvalString(const char *statement);
/* Declared for the compile-only MATLAB build of host.cpp. */
mxArray *mexEvalStringWithTrap(const char *statement);
void mxDestroyArray(mxArray *array);
/* Keeps the handler in fakemex::at_exit_handler; returns 0. */
int mexAtExit(void (*handler)(void));

double *mxGetPr(const mxArray *array);
/* The first element of any numeric or logical array. */
void *mxGetData(const mxArray *array);
mwIndex *mxGetJc(const mxArray *array);
mwIndex *mxGetIr(const mxArray *array);
/* Rows, and the product of the other dimensions, as in MATLAB. */
size_t mxGetM(const mxArray *array);
size_t mxGetN(const mxArray *array);
size_t mxGetNumberOfElements(const mxArray *array);
mwSize mxGetNumberOfDimensions(const mxArray *array);
mxClassID mxGetClassID(const mxArray *array);
bool mxIsSparse(const mxArray *array);
bool mxIsDouble(const mxArray *array);
bool mxIsLogical(const mxArray *array);
bool mxIsCell(const mxArray *array);
bool mxIsStruct(const mxArray *array);
// The fake host makes no character arrays: mxIsChar is always false, and
// mxGetString always fails.
bool mxIsChar(const mxArray *array);
int mxGetString(const mxArray *array, char *buffer, mwSize size);
bool mxIsComplex(const mxArray *array);
bool mxIsEmpty(const mxArray *array);
/* Element index of a cell array, or null. */
mxArray *mxGetCell(const mxArray *array, mwIndex index);
/* Field of element index of a struct array, or null when absent. */
mxArray *mxGetField(const mxArray *array, mwIndex index, const char *name);
int mxGetNumberOfFields(const mxArray *array);
const char *mxGetFieldNameByNumber(const mxArray *array, int number);
/* All zeros; owned by the fake host until fakemex::host_reset. */
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
mxArray *mxCreateDoubleScalar(double value);
/* An m-by-n struct array with the fields, every field empty. */
mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int field_n,
                              const char **names);
/* Sets an existing field; the value is owned by the struct from now on. */
void mxSetField(mxArray *array, mwIndex index, const char *name,
                mxArray *value);

/* The test's stand-in for the host's pending-interrupt state:
 * fakemex::interrupt_after_queries counts queries down to a pending
 * interrupt. */
bool fakemex_interrupt_pending(void);
/* Raises the host's interrupt: throws fakemex::host_interrupt. */
void fakemex_interrupt_raise(void);

#ifdef __cplusplus
}
#endif

#endif
