/*
 * Implements the MEX calls on plain C++ objects, so that tests can run the gateway in an ordinary
 * process. Arrays built by the tests and result matrices made by the gateway all come from
 * array_new, which keeps them in one list until host_reset. Printed text piles up in a string, and
 * an error is thrown as an exception that the caller of the gateway catches. This state is global,
 * so it carries over between calls until it is reset.
 */
#include "fake_host.h"

#include <cstdarg>
#include <cstdio>

namespace fakemex {

std::string printed;
void (*at_exit_handler)(void) = nullptr;

namespace {

// Holds pointers rather than the arrays themselves, so that an mxArray * already handed out stays
// valid when the vector grows.
std::vector<std::unique_ptr<mxArray>> arrays;

std::string formatted(const char *format, va_list args) {
  // The first pass only measures the text, and it uses up the list it is given, so it works on a
  // copy and leaves args for the second.
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  std::string text(static_cast<size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

} // namespace

mxArray *array_new() {
  arrays.push_back(std::make_unique<mxArray>());
  return arrays.back().get();
}

mxArray *dense(mwSize m, mwSize n, std::vector<double> column_major) {
  mxArray *const a = array_new();
  a->dims = {m, n};
  a->pr = std::move(column_major);
  // Fits the storage to the shape: missing values become zeros and surplus ones are dropped.
  a->pr.resize(m * n);
  return a;
}

mxArray *dense_rows(const std::vector<std::vector<double>> &rows) {
  const mwSize m = rows.size(), n = m == 0 ? 0 : rows[0].size();
  std::vector<double> values(m * n);
  for (mwSize r = 0; r < m; ++r)
    for (mwSize k = 0; k < n; ++k)
      values[r + m * k] = rows[r].at(k);
  return dense(m, n, std::move(values));
}

mxArray *scalar(double x) { return dense(1, 1, {x}); }

mxArray *sparse(mwSize m, mwSize n, std::vector<mwIndex> jc,
                std::vector<mwIndex> ir, std::vector<double> pr) {
  mxArray *const a = array_new();
  a->sparse = true;
  a->dims = {m, n};
  a->jc = std::move(jc);
  a->ir = std::move(ir);
  a->pr = std::move(pr);
  return a;
}

mxArray *shape_only(mwSize m, mwSize n, bool is_sparse) {
  mxArray *const a = array_new();
  a->sparse = is_sparse;
  a->dims = {m, n};
  return a;
}

void host_reset() {
  printed.clear();
  at_exit_handler = nullptr;
  // Every mxArray * obtained so far dangles from here on, including the outputs of earlier calls.
  arrays.clear();
}

} // namespace fakemex

extern "C" {

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = fakemex::formatted(format, args);
  va_end(args);
  // Throwing means the call never returns to the gateway, as with the real host.
  throw fakemex::mex_error(identifier, text);
}

int mexPrintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = fakemex::formatted(format, args);
  va_end(args);
  fakemex::printed += text;
  return static_cast<int>(text.size());
}

int mexAtExit(void (*handler)(void)) {
  fakemex::at_exit_handler = handler;
  return 0;
}

double *mxGetPr(const mxArray *a) { return const_cast<double *>(a->pr.data()); }
mwIndex *mxGetJc(const mxArray *a) {
  return const_cast<mwIndex *>(a->jc.data());
}
mwIndex *mxGetIr(const mxArray *a) {
  return const_cast<mwIndex *>(a->ir.data());
}
size_t mxGetM(const mxArray *a) { return a->dims[0]; }
size_t mxGetN(const mxArray *a) {
  size_t n = 1;
  // Dimensions after the first are folded together: a 1-by-1-by-2 array reports two columns, and a
  // zero in any of them gives 0.
  for (size_t d = 1; d < a->dims.size(); ++d)
    n *= a->dims[d];
  return n;
}
mwSize mxGetNumberOfDimensions(const mxArray *a) { return a->dims.size(); }
bool mxIsSparse(const mxArray *a) { return a->sparse; }
bool mxIsDouble(const mxArray *a) {
  return a->element_class == mx_class::double_class;
}
bool mxIsComplex(const mxArray *a) { return a->complex; }
bool mxIsEmpty(const mxArray *a) { return mxGetM(a) == 0 || mxGetN(a) == 0; }

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  mxArray *const a = fakemex::array_new();
  a->complex = complexity == mxCOMPLEX;
  a->dims = {m, n};
  a->pr.assign(m * n, 0.0);
  return a;
}
}
