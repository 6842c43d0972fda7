/* The MEX entry of Tovra-SAT: MATLAB's sat(0), sat(2), r = sat(k, M) and
 * [r, x] = sat(k, M) become calls of the solver's SAT_ interface.
 *
 * The gateway keeps no state of its own; the one solver instance holds the
 * problem from call to call for as long as the host keeps the module loaded.
 * Bad arguments are refused before anything is created or changed, input
 * the solver cannot hold (too many variables, clauses or literals) among
 * them: the solver would end the host process on it. Only a clause buffer
 * that cannot be allocated is found midway, with earlier clauses added.
 *
 * Built against MATLAB, the large-array-dims API (mex -largeArrayDims, or
 * -R2017b on newer releases) maps mxCreateDoubleMatrix, mxGetJc and mxGetIr
 * to their _730 forms with 64-bit mwSize and mwIndex. Octave's mkoctfile
 * --mex offers the same names with its own 64-bit sizes. Only the names are
 * used here, so the same source builds against either host. */
#include <cstdlib>

#include "../sort/tovra_qsort.h" // TOVRA_EXPORT, for mexFunction
#include "mex.h"
#include "sat.h"

namespace {

// Past the solver's limits (SAT_VAR_MAX, SAT_CLAUSE_MAX, SAT_CLAUSE_LIT_MAX)
// it ends the process, the host with it. The clause limit counts every
// clause of the problem, learnt ones too, so passing it here promises only
// that this matrix alone could fit.
constexpr mwSize CLAUSE_N_MAX = SAT_CLAUSE_MAX;
constexpr mwSize CLAUSE_LIT_N_MAX = SAT_CLAUSE_LIT_MAX;

void problem_release_at_exit(void) { SAT_done(); }

// Every element of the first argument must be readable as a double before
// the command is taken from element 0.
bool command_array_valid(const mxArray *command) {
  return mxIsDouble(command) && !mxIsComplex(command) && !mxIsSparse(command) &&
         !mxIsEmpty(command);
}

// Sparse arrays are always two-dimensional; a dense array of more
// dimensions would give mxGetN the product of the trailing ones.
bool clause_matrix_valid(const mxArray *matrix) {
  return mxIsDouble(matrix) && !mxIsComplex(matrix) &&
         mxGetNumberOfDimensions(matrix) == 2;
}

// NaN compares unequal to 0.0, so a NaN entry belongs to its clause; the
// counting and the filling pass must use this one test to agree.
bool dense_entry_present(double x) { return x != 0.0; }

SAT_lit literal_of(mwIndex var_index, double x) {
  const SAT_lit var_lit = static_cast<SAT_lit>(2 * (var_index + 1));
  return x == 1.0 ? var_lit + 1 : var_lit;
}

// Entry (r, k) of the dense matrix with row_n rows sits at r + row_n * k.
mwSize dense_row_lit_n(const double *values, mwSize row_n, mwSize column_n,
                       mwIndex r) {
  mwSize n = 0;
  for (mwIndex k = 0; k < column_n; ++k)
    if (dense_entry_present(values[r + row_n * k]))
      ++n;
  return n;
}

// A dense row can only be too long when the matrix is wider than the
// literal limit; then, and only then, every row is counted beforehand.
bool dense_rows_fit(const double *values, mwSize row_n, mwSize column_n) {
  if (column_n <= CLAUSE_LIT_N_MAX)
    return true;
  for (mwIndex r = 0; r < row_n; ++r)
    if (dense_row_lit_n(values, row_n, column_n, r) > CLAUSE_LIT_N_MAX)
      return false;
  return true;
}

bool sparse_columns_fit(const mwIndex *jc, mwSize column_n) {
  for (mwIndex k = 0; k < column_n; ++k)
    if (jc[k + 1] - jc[k] > CLAUSE_LIT_N_MAX)
      return false;
  return true;
}

// Ownership of the buffer passes to SAT_clause_new. A zero-length malloc
// may legitimately return null; the solver frees that as it frees any
// empty clause's buffer.
SAT_lit *clause_buffer_new(mwSize n) {
  return static_cast<SAT_lit *>(
      std::malloc(static_cast<size_t>(n) * sizeof(SAT_lit)));
}

// Each row is read twice, once to count and once to fill, so that the
// buffer is allocated at its exact size and handed over without a copy.
// False when a buffer cannot be allocated; the clauses before it stay.
bool clauses_add_dense(const double *values, mwSize clause_n, mwSize var_n) {
  for (mwIndex r = 0; r < clause_n; ++r) {
    const mwSize n = dense_row_lit_n(values, clause_n, var_n, r);
    SAT_lit *const lits = clause_buffer_new(n);
    if (lits == nullptr && n != 0)
      return false;
    mwSize t = 0;
    for (mwIndex k = 0; k < var_n; ++k) {
      const double x = values[r + clause_n * k];
      if (dense_entry_present(x))
        lits[t++] = literal_of(k, x);
    }
    SAT_clause_new(static_cast<uint32_t>(n), lits);
  }
  return true;
}

// Every stored entry belongs to its clause, whatever its value: a stored
// 0.0 gives a negative literal like any value other than 1.0.
bool clauses_add_sparse(const mwIndex *jc, const mwIndex *ir,
                        const double *values, mwSize clause_n) {
  for (mwIndex k = 0; k < clause_n; ++k) {
    const mwSize n = jc[k + 1] - jc[k];
    SAT_lit *const lits = clause_buffer_new(n);
    if (lits == nullptr && n != 0)
      return false;
    for (mwIndex t = 0; t < n; ++t) {
      const mwIndex e = jc[k] + t;
      lits[t] = literal_of(ir[e], values[e]);
    }
    SAT_clause_new(static_cast<uint32_t>(n), lits);
  }
  return true;
}

void model_write(double *x, mwSize var_n) {
  for (mwIndex j = 1; j <= var_n; ++j)
    x[j - 1] = SAT_var_value(static_cast<SAT_var>(j)) != VAL_FALSE ? 1.0 : -1.0;
}

// Dense: one clause per row, one variable per column. Sparse: one variable
// per row, one clause per column.
struct clause_matrix_shape {
  bool sparse;
  mwSize var_n;
  mwSize clause_n;
};

// mxGetM and mxGetN give size_t on every host, while mwSize is the host's
// own index width (signed in Octave); sizes are held as mwSize throughout.
clause_matrix_shape clause_matrix_shape_of(const mxArray *matrix) {
  const bool sparse = mxIsSparse(matrix);
  const mwSize row_n = static_cast<mwSize>(mxGetM(matrix));
  const mwSize column_n = static_cast<mwSize>(mxGetN(matrix));
  return {sparse, sparse ? row_n : column_n, sparse ? column_n : row_n};
}

// Raises the error and returns false when the matrix cannot be taken.
bool clause_matrix_accepted(const mxArray *matrix) {
  if (!clause_matrix_valid(matrix)) {
    mexErrMsgIdAndTxt("sat_solver:matrix",
                      "\n\r clause matrix must be a real double matrix, "
                      "dense or sparse");
    return false;
  }
  const clause_matrix_shape shape = clause_matrix_shape_of(matrix);
  if (shape.var_n > static_cast<mwSize>(SAT_VAR_MAX)) {
    mexErrMsgIdAndTxt("sat_solver:size",
                      "\n\r too many variables : at most 1073741823");
    return false;
  }
  if (shape.clause_n > CLAUSE_N_MAX) {
    mexErrMsgIdAndTxt("sat_solver:size",
                      "\n\r too many clauses : at most 1073741823");
    return false;
  }
  if (shape.sparse
          ? !sparse_columns_fit(mxGetJc(matrix), shape.clause_n)
          : !dense_rows_fit(mxGetPr(matrix), shape.clause_n, shape.var_n)) {
    mexErrMsgIdAndTxt("sat_solver:size",
                      "\n\r too many literals in a clause : at most 134217727");
    return false;
  }
  return true;
}

bool clauses_add(const mxArray *matrix, const clause_matrix_shape &shape) {
  if (shape.sparse)
    return clauses_add_sparse(mxGetJc(matrix), mxGetIr(matrix), mxGetPr(matrix),
                              shape.clause_n);
  return clauses_add_dense(mxGetPr(matrix), shape.clause_n, shape.var_n);
}

// The counts were checked by the caller: one or two outputs, M given.
void solve(int nlhs, mxArray *plhs[], const mxArray *matrix) {
  if (!clause_matrix_accepted(matrix))
    return;
  const clause_matrix_shape shape = clause_matrix_shape_of(matrix);
  // A solve without a live problem starts one, as the sat(0) it lacks would.
  if (!SAT_initialised())
    SAT_init();
  plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (nlhs == 2)
    plhs[1] = mxCreateDoubleMatrix(shape.var_n, 1, mxREAL);
  for (mwIndex i = 1; i <= shape.var_n; ++i)
    SAT_var_new_id(static_cast<SAT_var>(i));
  if (!clauses_add(matrix, shape)) {
    mexErrMsgIdAndTxt("sat_solver:memory",
                      "\n\r no memory for a clause buffer");
    return;
  }

  const int status = SAT_solve();
  if (status == SAT_STATUS_SAT) {
    mexPrintf("satis\n");
    mxGetPr(plhs[0])[0] = 1.0;
    if (nlhs == 2)
      model_write(mxGetPr(plhs[1]), shape.var_n);
  } else if (status == SAT_STATUS_UNSAT) {
    mexPrintf("unsatis\n");
    mxGetPr(plhs[0])[0] = 0.0;
  } else {
    mexErrMsgIdAndTxt("sat_solver", "\n\r strange behaviour");
  }
}

} // namespace

// The host's error call does not return: it ends the call of sat. Each one
// is still followed by a return, so that no path could run on if it did.
extern "C" TOVRA_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                         const mxArray *prhs[]) {
  // Registered on every call: clear sat (or clear mex) must free the
  // problem however the module was first entered.
  mexAtExit(problem_release_at_exit);
  if (nrhs == 0) {
    mexErrMsgIdAndTxt("sat", "\n\r no function to call\n");
    return;
  }
  if (!command_array_valid(prhs[0])) {
    mexErrMsgIdAndTxt("sat:command",
                      "\n\r command must be a non-empty real double array");
    return;
  }
  // Ordinary double equality: -0.0 initialises, NaN asks for a solve.
  const double command = mxGetPr(prhs[0])[0];
  if (command == 0.0) {
    SAT_init();
    return;
  }
  if (command == 2.0) {
    SAT_done();
    return;
  }
  if (nrhs != 2) {
    mexErrMsgIdAndTxt("sat_solver:rhs",
                      "\n\r wrong number of arguments : one expected");
    return;
  }
  if (nlhs != 1 && nlhs != 2) {
    mexErrMsgIdAndTxt("sat_solver:lhs",
                      "\n\r wrong number of outputs : one or two expected");
    return;
  }
  solve(nlhs, plhs, prhs[1]);
}
