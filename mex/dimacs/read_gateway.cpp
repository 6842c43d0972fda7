/* sat_read_dimacs: M = sat_read_dimacs(file) reads a DIMACS CNF file,
 * plain, gzip or xz, with the command line's reader, into the sparse form
 * of sat (sparse_formula.h). Errors: sat_read_dimacs:usage, :file (cannot
 * be opened or read), :format (malformed, with the line) and :memory. */
#include <cstdio>
#include <cstring>
#include <new>

#include "../../cli/dimacs_reader.h"
#include "../../cli/input.h"
#include "../../sort/tovra_qsort.h" // TOVRA_EXPORT, for mexFunction
#include "mex.h"
#include "sparse_formula.h"

namespace {

constexpr const char *UNTERMINATED = "last clause is not terminated by 0";

// A file whose last clause lacks its 0 has always been read as if the 0
// were there. The reader refuses it, so such a file is read a second time
// through this source, which supplies the 0 where the formula ends: on a
// line of its own before the first line that starts with '%' (blanks
// aside), or after the last byte, on the last line unless that is a
// comment. Only the reading of a file that failed for that one reason takes
// this path.
class terminated_source final : public byte_source {
public:
  explicit terminated_source(byte_source &inner) : inner_(inner) {}

  size_t next(const unsigned char **bytes) override {
    if (held_n_ != 0)
      return held_give(bytes);
    if (ended_)
      return 0;
    const unsigned char *chunk = nullptr;
    const size_t n = inner_.next(&chunk);
    if (n == 0) {
      ended_ = true;
      if (inner_.state() != status::end)
        return 0;
      const bool own_line = line_start_ || line_comment_;
      *bytes =
          reinterpret_cast<const unsigned char *>(own_line ? "\n0\n" : " 0\n");
      return 3;
    }
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = chunk[i];
      if (c == '\n' || c == '\r') {
        line_start_ = true;
        line_comment_ = false;
      } else if (c == '%' && line_start_) {
        // The 0 goes in before the '%' line; the rest of the input is
        // never read, since '%' ends the formula.
        ended_ = cut_ = true;
        held_ = chunk + i;
        held_n_ = 1;
        *bytes = chunk;
        if (i == 0)
          return zero_give(bytes);
        zero_due_ = true;
        return i;
      } else if (c != ' ' && c != '\t' && c != '\v' && c != '\f') {
        line_comment_ = line_comment_ || (line_start_ && c == 'c');
        line_start_ = false;
      }
    }
    *bytes = chunk;
    return n;
  }
  status state() const override {
    if (cut_)
      return held_n_ == 0 ? status::end : status::more;
    return inner_.state();
  }
  const char *message() const override { return inner_.message(); }

private:
  size_t zero_give(const unsigned char **bytes) {
    zero_due_ = false;
    *bytes = reinterpret_cast<const unsigned char *>("0\n");
    return 2;
  }
  size_t held_give(const unsigned char **bytes) {
    if (zero_due_)
      return zero_give(bytes);
    *bytes = held_;
    held_n_ = 0;
    return 1;
  }

  byte_source &inner_;
  bool line_start_ = true;    // nothing but blanks since the last line end
  bool line_comment_ = false; // the current line is a comment
  bool ended_ = false;        // nothing more comes from inner_
  bool cut_ = false;          // ended at a '%' line, not by inner_
  bool zero_due_ = false;
  const unsigned char *held_ = nullptr; // the '%' that follows the 0
  size_t held_n_ = 0;
};

struct read_error {
  const char *id; // null when the file was read
  char message[DIMACS_MESSAGE_SIZE + 64];
};

// One reading of the file; the matrix goes to *matrix when it succeeds.
void file_read(const char *path, bool terminate, mxArray **matrix,
               read_error *error, bool *unterminated) {
  *unterminated = false;
  input_file *const file = new (std::nothrow) input_file(nullptr);
  sparse_formula *const formula = new (std::nothrow) sparse_formula();
  if (file == nullptr || formula == nullptr) {
    error->id = "sat_read_dimacs:memory";
    std::snprintf(error->message, sizeof error->message, "%s: out of memory",
                  path);
  } else if (!file->open(path)) {
    error->id = "sat_read_dimacs:file";
    std::snprintf(error->message, sizeof error->message, "%s: %s", path,
                  file->message());
  } else {
    terminated_source terminated(*file);
    byte_source &source =
        terminate ? static_cast<byte_source &>(terminated) : *file;
    dimacs_outcome outcome;
    dimacs_read(source, *formula, &outcome);
    if (outcome.result == dimacs_result::formula) {
      *matrix = formula->matrix_take();
      error->id = *matrix != nullptr ? nullptr : "sat_read_dimacs:memory";
      std::snprintf(error->message, sizeof error->message, "%s: out of memory",
                    path);
    } else {
      const size_t n = std::strlen(outcome.message);
      const size_t tail = std::strlen(UNTERMINATED);
      *unterminated =
          outcome.result == dimacs_result::invalid && n >= tail &&
          std::strcmp(outcome.message + n - tail, UNTERMINATED) == 0;
      error->id = formula->out_of_memory() ? "sat_read_dimacs:memory"
                  : outcome.result == dimacs_result::invalid
                      ? "sat_read_dimacs:format"
                      : "sat_read_dimacs:file";
      std::snprintf(error->message, sizeof error->message, "%s: %s", path,
                    outcome.message);
    }
  }
  delete formula;
  delete file;
}

} // namespace

extern "C" TOVRA_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs,
                                         const mxArray *prhs[]) {
  if (nrhs != 1 || !mxIsChar(prhs[0]) || nlhs > 1)
    mexErrMsgIdAndTxt("sat_read_dimacs:usage",
                      "usage: M = sat_read_dimacs(file)");
  char *const path = mxArrayToString(prhs[0]);
  if (path == nullptr)
    mexErrMsgIdAndTxt("sat_read_dimacs:memory", "out of memory");
  mxArray *matrix = nullptr;
  read_error error = {};
  bool unterminated = false;
  file_read(path, false, &matrix, &error, &unterminated);
  if (unterminated)
    file_read(path, true, &matrix, &error, &unterminated);
  if (error.id != nullptr) {
    mxFree(path);
    mexErrMsgIdAndTxt(error.id, "%s", error.message);
  }
  mxFree(path);
  plhs[0] = matrix;
}
