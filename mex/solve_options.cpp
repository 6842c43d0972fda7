#include "solve_options.h"

#include <cmath>
#include <cstring>

#include "sat.h"
#include "stats.h"

namespace {

constexpr double TIME_LIMIT_NONE = 0;

bool options_refuse(const char *text) {
  mexErrMsgIdAndTxt("sat_solver:options", "%s", text);
  return false;
}

bool real_scalar(const mxArray *value) {
  return value != nullptr && !mxIsSparse(value) && !mxIsComplex(value) &&
         mxGetNumberOfElements(value) == 1 &&
         (mxIsDouble(value) || mxIsLogical(value));
}

double scalar_of(const mxArray *value) {
  if (mxIsLogical(value))
    return *static_cast<const mxLogical *>(mxGetData(value)) ? 1.0 : 0.0;
  return *mxGetPr(value);
}

// A flag is a real double or logical scalar: zero is off, anything else
// (NaN excepted) on.
bool flag_read(const mxArray *value, bool *flag, const char *text) {
  if (!real_scalar(value) || std::isnan(scalar_of(value)))
    return options_refuse(text);
  *flag = scalar_of(value) != 0;
  return true;
}

// Inf means no limit, as 0 does inside; a limit of zero seconds would stop
// every solve before it started and is refused as a likely slip.
bool time_limit_read(const mxArray *value, double *seconds) {
  const char *const text =
      "\n\r time_limit must be a positive number of seconds (Inf: none)";
  if (!real_scalar(value) || !mxIsDouble(value))
    return options_refuse(text);
  const double x = scalar_of(value);
  if (!(x > 0))
    return options_refuse(text);
  *seconds = std::isinf(x) ? TIME_LIMIT_NONE : x;
  return true;
}

bool conflict_limit_read(const mxArray *value, uint64_t *conflicts) {
  const char *const text =
      "\n\r conflict_limit must be a positive whole number (Inf: none)";
  if (!real_scalar(value) || !mxIsDouble(value))
    return options_refuse(text);
  const double x = scalar_of(value);
  if (std::isinf(x) && x > 0) {
    *conflicts = 0;
    return true;
  }
  // 2^63 is far beyond any solve and keeps the conversion defined.
  if (!(x >= 1 && x < 9.2e18) || x != std::floor(x))
    return options_refuse(text);
  *conflicts = static_cast<uint64_t>(x);
  return true;
}

// A row of characters that names a profile. Whether the solver knows the
// name is asked of the solver, which then searches with it: the solve
// that follows sets the profile again whatever it is.
bool profile_read(const mxArray *value, char (&profile)[16]) {
  const char *const text = "\n\r profile must be 'default' or 'modern'";
  if (value == nullptr || !mxIsChar(value) || mxGetM(value) != 1 ||
      mxGetString(value, profile, sizeof profile) != 0 ||
      SAT_profile_set(profile) == 0) {
    std::strcpy(profile, "default");
    return options_refuse(text);
  }
  return true;
}

bool option_read(const char *name, const mxArray *value,
                 solve_options *options) {
  if (std::strcmp(name, "time_limit") == 0)
    return time_limit_read(value, &options->time_limit);
  if (std::strcmp(name, "conflict_limit") == 0)
    return conflict_limit_read(value, &options->conflict_limit);
  if (std::strcmp(name, "quiet") == 0)
    return flag_read(value, &options->quiet,
                     "\n\r quiet must be true or false");
  if (std::strcmp(name, "verbose") == 0)
    return flag_read(value, &options->verbose,
                     "\n\r verbose must be true or false");
  if (std::strcmp(name, "reduce") == 0)
    return flag_read(value, &options->reduce,
                     "\n\r reduce must be true or false");
  if (std::strcmp(name, "assumptions") == 0)
    return assumptions_read(value, &options->assumptions);
  if (std::strcmp(name, "profile") == 0)
    return profile_read(value, options->profile);
  mexErrMsgIdAndTxt("sat_solver:options",
                    "\n\r unknown option %s : the options are time_limit, "
                    "conflict_limit, quiet, verbose, reduce, assumptions "
                    "and profile",
                    name);
  return false;
}

} // namespace

bool solve_options_accepted(const mxArray *opts, solve_options *options) {
  if (mxGetNumberOfElements(opts) != 1)
    return options_refuse("\n\r options must be a 1x1 struct");
  const int field_n = mxGetNumberOfFields(opts);
  for (int i = 0; i < field_n; ++i) {
    const char *const name = mxGetFieldNameByNumber(opts, i);
    if (!option_read(name, mxGetField(opts, 0, name), options))
      return false;
  }
  return true;
}

double time_limit_peek(const mxArray *opts) {
  if (opts == nullptr || !mxIsStruct(opts) || mxGetNumberOfElements(opts) != 1)
    return TIME_LIMIT_NONE;
  const mxArray *const value = mxGetField(opts, 0, "time_limit");
  if (!real_scalar(value) || !mxIsDouble(value))
    return TIME_LIMIT_NONE;
  const double x = scalar_of(value);
  return x > 0 && !std::isinf(x) ? x : TIME_LIMIT_NONE;
}

mxArray *stats_struct_new(const solver_stats &before, const solver_stats &after,
                          double solve_time, mxArray *failed) {
  static const char *names[] = {
#define X(name, what) #name,
      SOLVER_COUNTERS(X)
#undef X
          "solve_time",
      "failed"};
  // failed, the last name, only comes with opts.assumptions: the figures
  // of any other solve keep exactly their fields.
  constexpr int field_n = sizeof names / sizeof names[0];
  mxArray *const stats = mxCreateStructMatrix(
      1, 1, failed != nullptr ? field_n : field_n - 1, names);
#define X(name, what)                                                          \
  mxSetField(                                                                  \
      stats, 0, #name,                                                         \
      mxCreateDoubleScalar(static_cast<double>(after.name - before.name)));
  SOLVER_COUNTERS(X)
#undef X
  mxSetField(stats, 0, "solve_time", mxCreateDoubleScalar(solve_time));
  if (failed != nullptr)
    mxSetField(stats, 0, "failed", failed);
  return stats;
}
