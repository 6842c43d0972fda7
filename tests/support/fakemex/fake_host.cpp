/*
 * Backs the MEX calls with ordinary C++ objects, so that a gateway can run inside a test process.
 * Arrays from the test's builders and from the mxCreate functions all go through array_new into
 * one owning list, and the raw pointers handed out last until host_reset clears it. The accessors
 * read the mxArray members directly, while printed text, evaluated statements and the exit handler
 * gather in globals that a test inspects afterwards. Errors and interrupts leave the gateway as
 * C++ exceptions. As this state is shared by the whole process, host_reset has to run between
 * tests that must not see each other's output.
 */
#include "fake_host.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fakemex {

std::string printed;
std::string evaluated;
void (*at_exit_handler)(void) = nullptr;
long interrupt_after_queries = -1;
long interrupt_queries = 0;

namespace {

// Holding each array through its own pointer keeps its address fixed: when the vector grows, only
// the owners move.
std::vector<std::unique_ptr<mxArray>> arrays;

// Formats twice, first to measure and then to write. The measuring pass works on a copy because a
// va_list cannot be read again once it has been consumed.
std::string formatted(const char *format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  std::string text(static_cast<size_t>(n), '\0');
  // The size includes the terminating null, which lands on the string's own terminator: a text of
  // 4 characters is written as 5 bytes.
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

// These sizes must agree with the types that store_as writes, because typed uses them both to size
// the buffer and to step through it.
size_t element_size(mx_class c) {
  switch (c) {
  case mx_class::logical_class:
  case mx_class::int8_class:
  case mx_class::uint8_class:
  case mx_class::char_class:
    return 1;
  case mx_class::int16_class:
  case mx_class::uint16_class:
    return 2;
  case mx_class::int32_class:
  case mx_class::uint32_class:
  case mx_class::single_class:
    return 4;
  default:
    return 8;
  }
}

// Copies bytes because the target is a plain byte buffer. The cast drops fractions, so 2.7 becomes
// 2 for an integer type, while 0.5 becomes true for a logical.
template <typename T> void store(unsigned char *to, double x) {
  const T value = static_cast<T>(x);
  std::memcpy(to, &value, sizeof value);
}

// The value must fit the target type, as C++ leaves an out-of-range conversion from double to an
// integer undefined. 64-bit integers also pass through double, so beyond 2^53 not every value can
// be given.
void store_as(mx_class c, unsigned char *to, double x) {
  switch (c) {
  case mx_class::logical_class:
    return store<mxLogical>(to, x);
  case mx_class::int8_class:
    return store<int8_t>(to, x);
  case mx_class::uint8_class:
    return store<uint8_t>(to, x);
  case mx_class::char_class:
    return store<char>(to, x);
  case mx_class::int16_class:
    return store<int16_t>(to, x);
  case mx_class::uint16_class:
    return store<uint16_t>(to, x);
  case mx_class::int32_class:
    return store<int32_t>(to, x);
  case mx_class::uint32_class:
    return store<uint32_t>(to, x);
  case mx_class::single_class:
    return store<float>(to, x);
  case mx_class::int64_class:
    return store<int64_t>(to, x);
  case mx_class::uint64_class:
    return store<uint64_t>(to, x);
  default:
    return store<double>(to, x);
  }
}

} // namespace

// The caller gets a borrowed pointer and must not delete it. Until changed, the array is a real,
// dense 0-by-0 double.
mxArray *array_new() {
  arrays.push_back(std::make_unique<mxArray>());
  return arrays.back().get();
}

mxArray *dense(mwSize m, mwSize n, std::vector<double> column_major) {
  mxArray *const a = array_new();
  a->dims = {m, n};
  a->pr = std::move(column_major);
  // Fits the values to the shape: a 2-by-2 array given 1, 2, 3 holds 1, 2, 3, 0, and surplus
  // values are cut off.
  a->pr.resize(m * n);
  return a;
}

// Turns rows into column order: {1,2,3} and {4,5,6} are stored as 1, 4, 2, 5, 3, 6, with the 6 at
// 1 + 2 * 2 = 5. The first row sets the width; a shorter row makes at() throw, and extra values in
// a longer one are ignored.
mxArray *dense_rows(const std::vector<std::vector<double>> &rows) {
  const mwSize m = rows.size(), n = m == 0 ? 0 : rows[0].size();
  std::vector<double> values(m * n);
  for (mwSize r = 0; r < m; ++r)
    for (mwSize k = 0; k < n; ++k)
      values[r + m * k] = rows[r].at(k);
  return dense(m, n, std::move(values));
}

mxArray *typed(mx_class element_class, mwSize m, mwSize n,
               const std::vector<double> &column_major) {
  // Doubles are kept in pr and not in data, where both mxGetPr and mxGetData look for them.
  if (element_class == mx_class::double_class)
    return dense(m, n, column_major);
  mxArray *const a = array_new();
  a->element_class = element_class;
  a->dims = {m, n};
  const size_t size = element_size(element_class);
  // Elements without a given value stay zero, and values beyond the shape are not written.
  a->data.assign(m * n * size, 0);
  for (size_t i = 0; i < m * n && i < column_major.size(); ++i)
    store_as(element_class, a->data.data() + i * size, column_major[i]);
  return a;
}

mxArray *scalar(double x) { return dense(1, 1, {x}); }

// Takes the three vectors as they are, without checking them against the shape. In a well-formed
// 2-by-2 matrix with a single 5 in row 2 of column 1, jc is 0, 1, 1, ir is 1 and pr is 5.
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

// Allocates nothing for the elements, so even enormous sizes cost no memory; the data pointers of
// such an array must not be read.
mxArray *shape_only(mwSize m, mwSize n, bool is_sparse) {
  mxArray *const a = array_new();
  a->sparse = is_sparse;
  a->dims = {m, n};
  return a;
}

mxArray *cell(std::vector<mxArray *> elements) {
  mxArray *const a = array_new();
  a->element_class = mx_class::cell_class;
  // The size is taken before the vector is moved from on the next line.
  a->dims = {1, elements.size()};
  a->cells = std::move(elements);
  return a;
}

mxArray *structure(std::vector<std::pair<std::string, mxArray *>> fields) {
  mxArray *const a = array_new();
  a->element_class = mx_class::struct_class;
  a->dims = {1, 1};
  a->fields = std::move(fields);
  return a;
}

// Every array pointer handed out so far dangles after this, including results the gateway created.
// The exit handler is dropped without being called.
void host_reset() {
  printed.clear();
  evaluated.clear();
  at_exit_handler = nullptr;
  interrupt_after_queries = -1;
  interrupt_queries = 0;
  arrays.clear();
}

} // namespace fakemex

extern "C" {

void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = fakemex::formatted(format, args);
  va_end(args);
  // Control does not come back to the caller. The text is complete and the argument list closed
  // before the throw, since nothing after it would run.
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

// Statements are recorded, not run, and are joined without a separator: "a;" and then "b;" read
// "a;b;".
int mexEvalString(const char *statement) {
  fakemex::evaluated += statement;
  return 0;
}

// A later registration replaces the earlier one.
int mexAtExit(void (*handler)(void)) {
  fakemex::at_exit_handler = handler;
  return 0;
}

// Gives values for double arrays only; for other classes pr is empty and mxGetData is the way to
// the elements.
double *mxGetPr(const mxArray *a) { return const_cast<double *>(a->pr.data()); }
void *mxGetData(const mxArray *a) {
  if (a->element_class == mx_class::double_class)
    return const_cast<double *>(a->pr.data());
  return const_cast<unsigned char *>(a->data.data());
}
mwIndex *mxGetJc(const mxArray *a) {
  return const_cast<mwIndex *>(a->jc.data());
}
mwIndex *mxGetIr(const mxArray *a) {
  return const_cast<mwIndex *>(a->ir.data());
}
size_t mxGetM(const mxArray *a) { return a->dims[0]; }
// Folds every dimension after the first into one: for 2-by-3-by-4 the result is 12.
size_t mxGetN(const mxArray *a) {
  size_t n = 1;
  for (size_t d = 1; d < a->dims.size(); ++d)
    n *= a->dims[d];
  return n;
}
size_t mxGetNumberOfElements(const mxArray *a) { return mxGetM(a) * mxGetN(a); }
mwSize mxGetNumberOfDimensions(const mxArray *a) { return a->dims.size(); }
mxClassID mxGetClassID(const mxArray *a) {
  switch (a->element_class) {
  case mx_class::double_class:
    return mxDOUBLE_CLASS;
  case mx_class::single_class:
    return mxSINGLE_CLASS;
  case mx_class::char_class:
    return mxCHAR_CLASS;
  case mx_class::logical_class:
    return mxLOGICAL_CLASS;
  case mx_class::int8_class:
    return mxINT8_CLASS;
  case mx_class::uint8_class:
    return mxUINT8_CLASS;
  case mx_class::int16_class:
    return mxINT16_CLASS;
  case mx_class::uint16_class:
    return mxUINT16_CLASS;
  case mx_class::int32_class:
    return mxINT32_CLASS;
  case mx_class::uint32_class:
    return mxUINT32_CLASS;
  case mx_class::int64_class:
    return mxINT64_CLASS;
  case mx_class::uint64_class:
    return mxUINT64_CLASS;
  case mx_class::cell_class:
    return mxCELL_CLASS;
  case mx_class::struct_class:
    return mxSTRUCT_CLASS;
  case mx_class::function_class:
    return mxFUNCTION_CLASS;
  }
  return mxUNKNOWN_CLASS;
}
bool mxIsSparse(const mxArray *a) { return a->sparse; }
bool mxIsDouble(const mxArray *a) {
  return a->element_class == mx_class::double_class;
}
bool mxIsLogical(const mxArray *a) {
  return a->element_class == mx_class::logical_class;
}
bool mxIsCell(const mxArray *a) {
  return a->element_class == mx_class::cell_class;
}
bool mxIsStruct(const mxArray *a) {
  return a->element_class == mx_class::struct_class;
}
bool mxIsChar(const mxArray *) { return false; }
// Reports failure with 1, yet leaves a terminated empty string when the buffer has room for one.
int mxGetString(const mxArray *, char *buffer, mwSize size) {
  if (size > 0)
    buffer[0] = '\0';
  return 1;
}
bool mxIsComplex(const mxArray *a) { return a->complex; }
bool mxIsEmpty(const mxArray *a) { return mxGetM(a) == 0 || mxGetN(a) == 0; }

mxArray *mxGetCell(const mxArray *a, mwIndex index) {
  return index < a->cells.size() ? a->cells[index] : nullptr;
}
// Fields are stored for one element only, so any other index finds nothing.
mxArray *mxGetField(const mxArray *a, mwIndex index, const char *name) {
  if (index != 0)
    return nullptr;
  for (const auto &field : a->fields)
    if (field.first == name)
      return field.second;
  return nullptr;
}
int mxGetNumberOfFields(const mxArray *a) {
  return static_cast<int>(a->fields.size());
}
// A number out of range throws, and so does a negative one, which turns into a huge index.
const char *mxGetFieldNameByNumber(const mxArray *a, int number) {
  return a->fields.at(static_cast<size_t>(number)).first.c_str();
}

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity) {
  mxArray *const a = fakemex::array_new();
  // Only the flag is kept; there is no storage for imaginary parts.
  a->complex = complexity == mxCOMPLEX;
  a->dims = {m, n};
  a->pr.assign(m * n, 0.0);
  return a;
}
mxArray *mxCreateDoubleScalar(double value) {
  return fakemex::dense(1, 1, {value});
}
mxArray *mxCreateStructMatrix(mwSize m, mwSize n, int field_n,
                              const char **names) {
  mxArray *const a = fakemex::array_new();
  a->element_class = mx_class::struct_class;
  a->dims = {m, n};
  for (int i = 0; i < field_n; ++i)
    a->fields.emplace_back(names[i], nullptr);
  return a;
}
// A name the struct does not have is ignored. A replaced value is not freed here but stays in the
// list until the reset.
void mxSetField(mxArray *a, mwIndex index, const char *name, mxArray *value) {
  if (index != 0)
    return;
  for (auto &field : a->fields)
    if (field.first == name)
      field.second = value;
}

// Starting from 2 the answers are false, false, true, and true from then on, because the countdown
// rests at 0. The query count rises in every case.
bool fakemex_interrupt_pending(void) {
  ++fakemex::interrupt_queries;
  if (fakemex::interrupt_after_queries < 0)
    return false;
  if (fakemex::interrupt_after_queries == 0)
    return true;
  --fakemex::interrupt_after_queries;
  return false;
}

void fakemex_interrupt_raise(void) { throw fakemex::host_interrupt{}; }
}
