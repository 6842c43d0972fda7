// The test side of the fake MEX host: arrays the tests build by hand,
// including ones MATLAB never hands over (stored zeros, impossible sizes
// without their storage), and what the gateway printed or raised.
#ifndef TOVRA_FAKEMEX_FAKE_HOST_H
#define TOVRA_FAKEMEX_FAKE_HOST_H

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mex.h"

enum class mx_class {
  double_class,
  single_class,
  char_class,
  logical_class,
  int8_class,
  uint8_class,
  int16_class,
  uint16_class,
  int32_class,
  uint32_class,
  int64_class,
  uint64_class,
  cell_class,
  struct_class,
  function_class
};

// Storage holds exactly what the shape needs (or nothing, for a shape the
// gateway must refuse unread), so the sanitizers catch any read past it.
struct mxArray {
  mx_class element_class = mx_class::double_class;
  bool complex = false;
  bool sparse = false;
  std::vector<mwSize> dims{0, 0};  // at least two
  std::vector<double> pr;          // double: values, column after column
  std::vector<unsigned char> data; // other numeric classes and logical
  std::vector<mwIndex> jc, ir;     // sparse only
  std::vector<mxArray *> cells;    // cell arrays: the elements
  std::vector<std::pair<std::string, mxArray *>> fields; // 1x1 structs
};

namespace fakemex {

struct mex_error : std::runtime_error {
  mex_error(std::string id, const std::string &text)
      : std::runtime_error(text), identifier(std::move(id)) {}
  std::string identifier;
};

// What fakemex_interrupt_raise throws.
struct host_interrupt {};

extern std::string printed;
extern std::string evaluated; // every mexEvalString statement, in order
extern void (*at_exit_handler)(void);
// Queries of the pending-interrupt state answer false this many times,
// then true; negative: never.
extern long interrupt_after_queries;
extern long interrupt_queries; // queries made since host_reset

// Builders; every array lives until host_reset.
mxArray *dense(mwSize m, mwSize n, std::vector<double> column_major);
mxArray *dense_rows(const std::vector<std::vector<double>> &rows);
// A dense array of another class, the values converted to its type.
mxArray *typed(mx_class element_class, mwSize m, mwSize n,
               const std::vector<double> &column_major);
mxArray *scalar(double x);
mxArray *sparse(mwSize m, mwSize n, std::vector<mwIndex> jc,
                std::vector<mwIndex> ir, std::vector<double> pr);
// A shape with no storage behind it.
mxArray *shape_only(mwSize m, mwSize n, bool sparse);
// A 1-by-n cell array of the elements.
mxArray *cell(std::vector<mxArray *> elements);
// A 1x1 struct with these fields.
mxArray *structure(std::vector<std::pair<std::string, mxArray *>> fields);
mxArray *array_new();

// Forgets what was printed and evaluated, the handler, the interrupt
// countdown and every array.
void host_reset();

} // namespace fakemex

#endif
