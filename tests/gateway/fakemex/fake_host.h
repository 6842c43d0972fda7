// The test side of the fake MEX host: arrays the tests build by hand,
// including ones MATLAB never hands over (stored zeros, impossible sizes
// without their storage), and what the gateway printed or raised.
#ifndef TOVRA_FAKEMEX_FAKE_HOST_H
#define TOVRA_FAKEMEX_FAKE_HOST_H

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mex.h"

enum class mx_class { double_class, single_class, char_class, logical_class };

// Storage holds exactly what the shape needs (or nothing, for a shape the
// gateway must refuse unread), so the sanitizers catch any read past it.
struct mxArray {
  mx_class element_class = mx_class::double_class;
  bool complex = false;
  bool sparse = false;
  std::vector<mwSize> dims{0, 0}; // at least two
  std::vector<double> pr;         // dense: column after column
  std::vector<mwIndex> jc, ir;    // sparse only
};

namespace fakemex {

struct mex_error : std::runtime_error {
  mex_error(std::string id, const std::string &text)
      : std::runtime_error(text), identifier(std::move(id)) {}
  std::string identifier;
};

extern std::string printed;
extern void (*at_exit_handler)(void);

// Builders; every array lives until arrays_release.
mxArray *dense(mwSize m, mwSize n, std::vector<double> column_major);
mxArray *dense_rows(const std::vector<std::vector<double>> &rows);
mxArray *scalar(double x);
mxArray *sparse(mwSize m, mwSize n, std::vector<mwIndex> jc,
                std::vector<mwIndex> ir, std::vector<double> pr);
// A shape with no storage behind it.
mxArray *shape_only(mwSize m, mwSize n, bool sparse);
mxArray *array_new();

// Forgets what was printed, the handler and every array.
void host_reset();

} // namespace fakemex

#endif
