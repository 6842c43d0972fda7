// Fuzz target of the MEX gateway through the project's fake MEX host. The
// input is a sequence of calls of sat: clause arguments of every class the
// host knows, dense and sparse (stored zeros, NaN, infinities, -0.0, empty
// and V-by-0 shapes, sizes past the solver's limits without storage behind
// them, huge shapes with nothing in them), cell arrays of signed-literal
// clauses, options structs good and bad, any command value and argument
// and output count, Ctrl-C during the search, and now and then a clear
// sat. The fake host raises mexErrMsgIdAndTxt and the host interrupt as C++
// exceptions, which the target catches where the host would end the call.
//
// The target builds each argument together with its meaning: whether a
// solve with it must be accepted, and which clauses it adds. Checked after
// every call: the solver's whole structure; a refusal leaves the problem as
// it was; an acceptable call is never refused; every satisfiable answer
// satisfies every clause given since the problem began, with its model
// output agreeing with the solver; an unsatisfiable answer on few variables
// survives enumeration; only a conflict limit gives "unknown", and the
// counters returned match the solver's.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "checker.h"
#include "fake_host.h"
#include "formula_check.h"
#include "host_memory.h"

namespace {

constexpr uint32_t ENUMERATION_VAR_N_MAX = 16;
constexpr mwSize VAR_MAX = SAT_VAR_MAX;
constexpr mwSize CLAUSE_MAX = SAT_CLAUSE_MAX;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

struct problem {
  fuzz::formula clauses; // given since the problem began
  bool known = true;     // false once a call did what the target cannot
                         // follow (a form it does not model)
  bool unsat_confirmed = false;
};

problem given;

void problem_forget() { given = problem{}; }

// An argument and what the target knows it means as the clauses of a solve.
struct argument {
  mxArray *array = nullptr;
  bool acceptable = false; // a solve with it must not be refused
  fuzz::formula clauses;   // what it adds when accepted
  mwSize var_n = 0;        // variables it names
  bool cell = false;       // the model then covers the whole problem
};

// The options of a solve, as the target wrote them.
struct options_meaning {
  bool acceptable = true;
  bool quiet = false;
  bool verbose = false;
  uint64_t conflict_limit = 0;
};

mwSize extent(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
  case 0:
    return 0;
  case 1:
    return in.ConsumeIntegralInRange<mwSize>(9, 40);
  default:
    return in.ConsumeIntegralInRange<mwSize>(1, 8);
  }
}

// Values that survive conversion to every class the fake host stores, and
// the odd doubles a double matrix may hold.
double entry_value(FuzzedDataProvider &in, bool double_class) {
  if (in.ConsumeIntegralInRange<int>(0, 3) != 0)
    return in.ConsumeBool() ? 1.0 : -1.0;
  if (!double_class)
    return in.PickValueInArray({0.0, 1.0, 2.0, 3.0});
  const double odd[] = {0.0,
                        -0.0,
                        2.0,
                        0.5,
                        NaN,
                        Inf,
                        -Inf,
                        std::nextafter(1.0, 2.0),
                        std::nextafter(1.0, 0.0),
                        1e300,
                        -1e-300,
                        std::numeric_limits<double>::denorm_min()};
  return in.PickValueInArray(odd);
}

const mx_class INTEGER_CLASSES[] = {
    mx_class::int8_class,   mx_class::uint8_class, mx_class::int16_class,
    mx_class::uint16_class, mx_class::int32_class, mx_class::uint32_class,
    mx_class::int64_class,  mx_class::uint64_class};

bool unsigned_class(mx_class c) {
  return c == mx_class::uint8_class || c == mx_class::uint16_class ||
         c == mx_class::uint32_class || c == mx_class::uint64_class;
}

// Double mostly; the integer classes and logical are clause classes too;
// single and char are refused.
mx_class matrix_class_pick(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange<int>(0, 11)) {
  case 0:
    return mx_class::logical_class;
  case 1:
    return in.PickValueInArray(INTEGER_CLASSES);
  case 2:
    return in.PickValueInArray({mx_class::single_class, mx_class::char_class,
                                mx_class::struct_class,
                                mx_class::function_class});
  default:
    return mx_class::double_class;
  }
}

// The value as the class stores it: logical keeps only truth, unsigned
// classes lose the sign (the target never stores a negative one there).
double stored_as(mx_class c, double x) {
  if (c == mx_class::logical_class)
    return x != 0 ? 1.0 : 0.0;
  if (unsigned_class(c) && x < 0)
    return -x;
  return x;
}

// Exactly 1 is the positive literal, anything else present the negative.
int literal(mwIndex var_index, double x) {
  const int var = static_cast<int>(var_index) + 1;
  return x == 1.0 ? var : -var;
}

bool clause_class(mx_class c) {
  return c == mx_class::double_class || c == mx_class::logical_class ||
         std::find(std::begin(INTEGER_CLASSES), std::end(INTEGER_CLASSES), c) !=
             std::end(INTEGER_CLASSES);
}

// Dense: one clause per row, one variable per column, an entry present
// when unequal to 0 (NaN is).
argument dense_read(FuzzedDataProvider &in) {
  argument arg;
  const mx_class c = matrix_class_pick(in);
  const mwSize m = extent(in), n = extent(in);
  std::vector<double> values(m * n);
  for (double &x : values)
    x = in.ConsumeBool()
            ? stored_as(c, entry_value(in, c == mx_class::double_class))
            : 0.0;
  arg.array = fakemex::typed(c, m, n, values);
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    arg.array->dims = {m, 1, n}; // three dimensions: refused
    return arg;
  }
  arg.acceptable = clause_class(c);
  arg.var_n = n;
  for (mwIndex r = 0; r < m; ++r) {
    fuzz::clause clause;
    for (mwIndex k = 0; k < n; ++k)
      if (values[r + m * k] != 0.0)
        clause.push_back(literal(k, values[r + m * k]));
    arg.clauses.push_back(clause);
  }
  return arg;
}

// Sparse: one variable per row, one clause per column, every stored entry
// present whatever its value. Row indices rise within a column without
// repeats, as every host stores them. Hosts keep only double and logical
// sparse matrices.
argument sparse_read(FuzzedDataProvider &in) {
  argument arg;
  const bool logical = in.ConsumeIntegralInRange<int>(0, 5) == 0;
  const mwSize m = extent(in), n = extent(in);
  std::vector<mwIndex> jc{0}, ir;
  std::vector<double> values;
  for (mwSize k = 0; k < n; ++k) {
    fuzz::clause clause;
    for (mwIndex r = 0; r < m; ++r)
      if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        const double x =
            logical ? stored_as(mx_class::logical_class, entry_value(in, false))
                    : entry_value(in, true);
        ir.push_back(r);
        values.push_back(x);
        clause.push_back(literal(r, x));
      }
    jc.push_back(ir.size());
    arg.clauses.push_back(clause);
  }
  arg.array =
      fakemex::sparse(m, n, jc, ir, logical ? std::vector<double>{} : values);
  if (logical) {
    arg.array->element_class = mx_class::logical_class;
    for (double x : values)
      arg.array->data.push_back(x != 0.0 ? 1 : 0);
  }
  arg.acceptable = true;
  arg.var_n = m;
  return arg;
}

// One clause of a cell array: a vector of signed literals, sometimes with
// an entry that is no literal, or an array that is no clause.
mxArray *cell_clause_read(FuzzedDataProvider &in, bool &acceptable,
                          fuzz::clause &clause, mwSize &var_n) {
  const int kind = in.ConsumeIntegralInRange<int>(0, 15);
  const mx_class c =
      kind == 3 ? in.PickValueInArray(INTEGER_CLASSES) : mx_class::double_class;
  const mwSize n = in.ConsumeIntegralInRange<mwSize>(0, 6);
  std::vector<double> values;
  for (mwSize t = 0; t < n; ++t) {
    const int var = in.ConsumeIntegralInRange<int>(1, 12);
    const int x = unsigned_class(c) || in.ConsumeBool() ? var : -var;
    values.push_back(x);
    clause.push_back(x);
    var_n = std::max(var_n, static_cast<mwSize>(var));
    if (in.ConsumeIntegralInRange<int>(0, 31) == 0) {
      // Past the variable limit, or no integer, or no variable at all.
      // Only a double clause may hold what other classes cannot store.
      values.back() =
          c != mx_class::double_class || kind == 0
              ? 0.0
              : in.PickValueInArray({0.0, 0.5, -2.5, NaN, Inf, -Inf,
                                     1073741824.0, -1073741824.0, 1e300});
      acceptable = false;
    }
  }
  const bool column = in.ConsumeBool();
  switch (kind) {
  case 0:
    acceptable = false;
    return fakemex::typed(
        in.PickValueInArray({mx_class::logical_class, mx_class::char_class,
                             mx_class::single_class, mx_class::cell_class}),
        1, n, values);
  case 1:
    if (n < 2)
      break;
    acceptable = false;
    return fakemex::dense(2, n / 2, values); // a matrix, not a vector
  case 2: {
    acceptable = false;
    std::vector<mwIndex> jc{0, n}, ir;
    for (mwIndex t = 0; t < n; ++t)
      ir.push_back(t);
    return fakemex::sparse(n, 1, jc, ir, values);
  }
  case 4: {
    acceptable = false;
    mxArray *const complex = fakemex::dense(1, n, values);
    complex->complex = true;
    return complex;
  }
  default:
    break;
  }
  return fakemex::typed(c, column ? n : 1, column ? 1 : n, values);
}

argument cell_read(FuzzedDataProvider &in) {
  argument arg;
  arg.cell = true;
  arg.acceptable = true;
  const mwSize n = in.ConsumeIntegralInRange<mwSize>(0, 12);
  std::vector<mxArray *> elements;
  for (mwSize i = 0; i < n; ++i) {
    fuzz::clause clause;
    bool acceptable = true;
    elements.push_back(cell_clause_read(in, acceptable, clause, arg.var_n));
    arg.acceptable = arg.acceptable && acceptable;
    arg.clauses.push_back(clause);
  }
  arg.array = fakemex::cell(elements);
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0 && n >= 1) {
    arg.array->cells.push_back(nullptr); // an element the host lacks
    arg.array->dims = {1, n + 1};
    arg.acceptable = false;
  }
  if (!arg.acceptable)
    arg.var_n = 0;
  return arg;
}

// A shape past the solver's limits with no storage behind it: the gateway
// must refuse it before reading anything.
argument oversized_read(FuzzedDataProvider &in) {
  argument arg;
  const mwSize big[] = {VAR_MAX + 1, CLAUSE_MAX + 1, mwSize{1} << 40,
                        std::numeric_limits<uint32_t>::max() + mwSize{1}};
  const mwSize huge = in.PickValueInArray(big);
  const mwSize other = in.ConsumeIntegralInRange<mwSize>(0, 3);
  const bool rows_huge = in.ConsumeBool();
  arg.array = fakemex::shape_only(rows_huge ? huge : other,
                                  rows_huge ? other : huge, in.ConsumeBool());
  return arg;
}

// All the variables the solver can name and nothing in them: sparse with
// its column starts, or dense with no rows. Refused for memory, but only
// where the machine surely lacks it; elsewhere the solve would be real.
argument hollow_read(FuzzedDataProvider &in) {
  static const bool refused_here =
      static_cast<double>(host_memory_allocatable_bytes()) * 1.25 <
      static_cast<double>(VAR_MAX) * static_cast<double>(SAT_var_bytes_peak());
  if (!refused_here)
    return oversized_read(in);
  argument arg;
  if (in.ConsumeBool()) {
    const mwSize n = in.ConsumeIntegralInRange<mwSize>(0, 2);
    arg.array =
        fakemex::sparse(VAR_MAX, n, std::vector<mwIndex>(n + 1, 0), {}, {});
  } else {
    arg.array = fakemex::dense(0, VAR_MAX, {});
  }
  return arg;
}

// Random 3-clauses near the threshold as a sparse matrix, from a few
// bytes: enough conflicts for limits, Ctrl-C and the counters to matter.
argument batch_read(FuzzedDataProvider &in) {
  argument arg;
  uint64_t state = in.ConsumeIntegral<uint32_t>();
  const mwSize m = in.ConsumeIntegralInRange<mwSize>(10, 20);
  const mwSize n = m * in.ConsumeIntegralInRange<mwSize>(38, 48) / 10;
  std::vector<mwIndex> jc{0}, ir;
  std::vector<double> values;
  for (mwSize k = 0; k < n; ++k) {
    fuzz::clause clause;
    mwIndex rows[3];
    for (mwIndex &r : rows)
      r = fuzz::splitmix64(state) % m;
    std::sort(std::begin(rows), std::end(rows));
    for (int t = 0; t < 3; ++t) {
      if (t > 0 && rows[t] == rows[t - 1])
        continue;
      const double x = fuzz::splitmix64(state) & 1 ? 1.0 : -1.0;
      ir.push_back(rows[t]);
      values.push_back(x);
      clause.push_back(literal(rows[t], x));
    }
    jc.push_back(ir.size());
    arg.clauses.push_back(clause);
  }
  arg.array = fakemex::sparse(m, n, jc, ir, values);
  arg.acceptable = true;
  arg.var_n = m;
  return arg;
}

argument clauses_read(FuzzedDataProvider &in) {
  argument arg;
  switch (in.ConsumeIntegralInRange<int>(0, 19)) {
  case 0:
    arg = oversized_read(in);
    break;
  case 11:
  case 12:
    arg = batch_read(in);
    break;
  case 1:
    arg = hollow_read(in);
    break;
  case 2:
  case 3:
  case 4:
    arg = cell_read(in);
    break;
  case 5:
  case 6:
  case 7:
  case 8:
  case 9:
  case 10:
    arg = sparse_read(in);
    break;
  default:
    arg = dense_read(in);
  }
  if (in.ConsumeIntegralInRange<int>(0, 31) == 0) {
    arg.array->complex = true;
    arg.acceptable = false;
  }
  return arg;
}

mxArray *option_value_read(FuzzedDataProvider &in, double good, double bad,
                           bool &acceptable) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
  case 0:
    acceptable = false;
    return fakemex::scalar(bad);
  case 1:
    acceptable = false;
    return fakemex::dense(1, 2, {good, good});
  case 2:
    acceptable = false;
    return nullptr;
  default:
    return fakemex::scalar(good);
  }
}

// One option of a struct, under its name; ok turns false for a bad one.
mxArray *option_read(FuzzedDataProvider &in, const std::string &name,
                     options_meaning &meaning, bool &ok) {
  if (name == "time_limit")
    return option_value_read(in, in.PickValueInArray({Inf, 1e7}),
                             in.PickValueInArray({0.0, -1.0, NaN}), ok);
  if (name == "conflict_limit") {
    const double limit =
        in.ConsumeBool() ? Inf : in.ConsumeIntegralInRange<int>(1, 40);
    mxArray *const value = option_value_read(
        in, limit, in.PickValueInArray({0.0, 1.5, -3.0, NaN}), ok);
    if (ok)
      meaning.conflict_limit =
          std::isinf(limit) ? 0 : static_cast<uint64_t>(limit);
    return value;
  }
  if (name == "quiet" || name == "verbose") {
    const bool on = in.ConsumeBool();
    mxArray *value = option_value_read(in, on ? 1.0 : 0.0, NaN, ok);
    if (ok && in.ConsumeBool())
      value = fakemex::typed(mx_class::logical_class, 1, 1, {on ? 1.0 : 0.0});
    if (ok)
      (name == "quiet" ? meaning.quiet : meaning.verbose) = on;
    return value;
  }
  ok = false; // no such option
  return fakemex::scalar(1);
}

// Options without a time limit that could end a solve: the answers must
// not depend on the machine's speed. A host's struct has each field once.
mxArray *options_read(FuzzedDataProvider &in, options_meaning &meaning) {
  std::vector<std::pair<std::string, mxArray *>> fields;
  const int field_n = in.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < field_n; ++i) {
    const std::string name =
        in.PickValueInArray({"time_limit", "conflict_limit", "quiet", "verbose",
                             "quiet", "conflict_limit", "timelimit"});
    bool taken = false;
    for (const auto &field : fields)
      taken = taken || field.first == name;
    if (taken)
      continue;
    bool ok = true;
    fields.emplace_back(name, option_read(in, name, meaning, ok));
    meaning.acceptable = meaning.acceptable && ok;
  }
  mxArray *const opts = fakemex::structure(fields);
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    opts->dims = {1, 2};
    meaning.acceptable = false;
  }
  return opts;
}

mxArray *command_read(FuzzedDataProvider &in, double &command) {
  const double commands[] = {0.0,  1.0, 2.0,  -0.0, NaN,   Inf,
                             -Inf, 3.0, -1.0, 0.5,  1e300, 2.0000000000000004};
  const int kind = in.ConsumeIntegralInRange<int>(0, 15);
  command = kind < 4 ? 1.0 : kind < 7 ? 0.0 : in.PickValueInArray(commands);
  mxArray *const a = fakemex::scalar(command);
  if (kind == 1) {
    // A row of commands: only the first element counts.
    a->dims = {1, 3};
    a->pr = {command, in.PickValueInArray(commands), 2.0};
  }
  if (kind == 15) {
    command = NaN;
    return dense_read(in).array; // anything else as the command
  }
  return a;
}

struct snapshot {
  int initialised;
  uint32_t var_n;
  uint32_t clause_n;
  int32_t status;
  uint64_t conflicts;
};

snapshot snapshot_take() {
  const bool live = SAT_initialised();
  return {live, SAT_var_n_get(), solver.stack_clause_n,
          live ? SAT_status_get() : SAT_STATUS_UNDEF,
          live ? SAT_stats_get()->conflicts : 0};
}

void refusal_check(const snapshot &before, const fakemex::mex_error &e) {
  fuzz::trace("  refused: ", e.identifier);
  fuzz::require(e.identifier.rfind("sat", 0) == 0,
                "error identifier '" + e.identifier + "' is not the module's");
  // Only a clause buffer that cannot be had is found midway.
  if (std::strstr(e.what(), "clause buffer") != nullptr) {
    given.known = false;
    return;
  }
  const snapshot after = snapshot_take();
  fuzz::require(
      after.initialised == before.initialised && after.var_n == before.var_n &&
          after.clause_n == before.clause_n && after.status == before.status,
      "refusal '" + e.identifier + "' changed the problem");
}

// A verdict is printed as the last line, unless quiet.
void verdict_printed_check(const char *word, const options_meaning &options) {
  const std::string line = std::string(word) + "\n";
  const std::string &printed = fakemex::printed;
  const bool ends =
      printed.size() >= line.size() &&
      printed.compare(printed.size() - line.size(), line.size(), line) == 0 &&
      (printed.size() == line.size() ||
       printed[printed.size() - line.size() - 1] == '\n');
  fuzz::require(ends != options.quiet, "printed '" + printed + "'");
  fuzz::require(options.verbose || printed == (options.quiet ? "" : line),
                "printed '" + printed + "' without verbose");
}

void stats_check(const mxArray *stats, const snapshot &before) {
  fuzz::require(stats != nullptr &&
                    stats->element_class == mx_class::struct_class,
                "no stats struct");
  const uint64_t expected =
      SAT_stats_get()->conflicts - (before.initialised ? before.conflicts : 0);
  const mxArray *const conflicts = mxGetField(stats, 0, "conflicts");
  fuzz::require(conflicts != nullptr && conflicts->pr.size() == 1 &&
                    conflicts->pr[0] == static_cast<double>(expected),
                "stats.conflicts disagrees with the solver");
  for (const auto &field : stats->fields)
    fuzz::require(field.second != nullptr && field.second->pr.size() == 1 &&
                      field.second->pr[0] >= 0,
                  "stats." + field.first + " is not a count");
}

void answer_check(const argument &clauses, int nlhs,
                  const std::vector<mxArray *> &outputs,
                  const options_meaning &options, const snapshot &before) {
  const mxArray *const r = outputs[0];
  fuzz::require(r != nullptr && r->dims == std::vector<mwSize>{1, 1} &&
                    r->pr.size() == 1,
                "no 1x1 answer");
  const double answer = r->pr[0];
  fuzz::trace("  answer ", answer);
  if (answer == -1.0) {
    fuzz::require(options.conflict_limit != 0, "unknown without a limit");
    fuzz::require(SAT_status_get() == SAT_STATUS_UNDEF &&
                      SAT_level_get() == ROOT_LEVEL,
                  "a stopped solve left the root level or its status");
  } else {
    fuzz::require(answer == 0.0 || answer == 1.0, "answer out of range");
  }
  verdict_printed_check(answer == 1.0   ? "satis"
                        : answer == 0.0 ? "unsatis"
                                        : "unknown",
                        options);
  if (nlhs >= 2) {
    const mwSize var_n = clauses.cell ? SAT_var_n_get() : clauses.var_n;
    const mxArray *const x = outputs[1];
    fuzz::require(x != nullptr && x->dims == std::vector<mwSize>{var_n, 1} &&
                      x->pr.size() == var_n,
                  "model output has the wrong shape");
    for (mwIndex j = 0; j < var_n; ++j) {
      const double expected =
          answer != 1.0                                             ? 0.0
          : SAT_var_value(static_cast<SAT_var>(j + 1)) != VAL_FALSE ? 1.0
                                                                    : -1.0;
      fuzz::require(x->pr[j] == expected,
                    "model output disagrees with the solver at variable " +
                        std::to_string(j + 1));
    }
  }
  if (nlhs == 3)
    stats_check(outputs[2], before);
  if (!given.known)
    return;
  if (answer == 1.0) {
    fuzz::require(SAT_trail_n_get() == SAT_var_n_get(),
                  "satisfiable with variables unassigned");
    fuzz::require_model(given.clauses, "sat");
  } else if (answer == 0.0 && !given.unsat_confirmed) {
    fuzz::require_unsat_confirmed(given.clauses, SAT_var_n_get(),
                                  ENUMERATION_VAR_N_MAX, "sat");
    given.unsat_confirmed = true;
  }
}

void clauses_take(const argument &clauses, const snapshot &before) {
  if (!before.initialised)
    problem_forget();
  for (const fuzz::clause &c : clauses.clauses)
    given.clauses.push_back(c);
}

bool command_valid(const mxArray *command) {
  return command->element_class == mx_class::double_class &&
         !command->complex && !command->sparse && !command->pr.empty();
}

void call(FuzzedDataProvider &in) {
  const int nlhs = in.ConsumeIntegralInRange<int>(0, 8) == 8
                       ? in.ConsumeIntegralInRange<int>(0, 5)
                       : in.ConsumeIntegralInRange<int>(1, 3);
  const int nrhs = in.ConsumeIntegralInRange<int>(0, 8) == 8
                       ? in.ConsumeIntegralInRange<int>(0, 4)
                   : in.ConsumeIntegralInRange<int>(0, 3) == 0 ? 3
                                                               : 2;
  double command = 1.0;
  argument clauses;
  options_meaning options;
  std::vector<const mxArray *> args;
  for (int i = 0; i < nrhs; ++i) {
    if (i == 0) {
      args.push_back(command_read(in, command));
    } else if (i == 1) {
      clauses = clauses_read(in);
      args.push_back(clauses.array);
    } else if (i == 2 && in.ConsumeIntegralInRange<int>(0, 7) != 0) {
      args.push_back(options_read(in, options));
    } else {
      options.acceptable = false;
      args.push_back(clauses_read(in).array);
    }
  }
  const bool lifecycle = nrhs >= 1 && command_valid(args[0]) &&
                         (args[0]->pr[0] == 0.0 || args[0]->pr[0] == 2.0);
  const bool acceptable_solve =
      nrhs >= 2 && nrhs <= 3 && command_valid(args[0]) && !lifecycle &&
      nlhs <= 3 && clauses.acceptable && options.acceptable;
  const bool acceptable = acceptable_solve || (lifecycle && nrhs == 1);
  // Ctrl-C once the search has run a while, now and then.
  if (acceptable_solve && in.ConsumeIntegralInRange<int>(0, 7) == 0)
    fakemex::interrupt_after_queries = in.ConsumeIntegralInRange<long>(0, 30);
  // The host always offers at least one output slot.
  std::vector<mxArray *> outputs(static_cast<size_t>(nlhs < 1 ? 1 : nlhs),
                                 nullptr);
  fuzz::trace("call nlhs ", nlhs, " nrhs ", nrhs, " command ", command,
              acceptable ? " acceptable" : "");
  const snapshot before = snapshot_take();
  fakemex::printed.clear();
  try {
    mexFunction(nlhs, outputs.data(), nrhs, args.data());
  } catch (const fakemex::mex_error &e) {
    fuzz::require(!acceptable || std::strstr(e.what(), "clause buffer"),
                  "an acceptable call is refused: " + e.identifier +
                      std::string(e.what()));
    refusal_check(before, e);
    return;
  } catch (const fakemex::host_interrupt &) {
    // Ctrl-C ends the call with the clauses added and the search stopped.
    fuzz::trace("  interrupted");
    fuzz::require(acceptable_solve, "an interrupt outside a solve");
    clauses_take(clauses, before);
    fuzz::require(SAT_status_get() == SAT_STATUS_UNDEF &&
                      SAT_level_get() == ROOT_LEVEL,
                  "an interrupted solve left the root level or its status");
    return;
  }
  if (lifecycle) {
    problem_forget();
    return;
  }
  if (!acceptable_solve) {
    given.known = false; // a form the target does not model was taken
    return;
  }
  clauses_take(clauses, before);
  answer_check(clauses, nlhs, outputs, options, before);
}

// clear sat: the host calls the exit handler and unloads the module; the
// next call finds the module as freshly loaded.
void module_clear() {
  fuzz::trace("clear sat");
  if (fakemex::at_exit_handler != nullptr)
    fakemex::at_exit_handler();
  fuzz::require(!SAT_initialised(), "the exit handler left the problem");
  reset_to_load_state();
  problem_forget();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  reset_to_load_state();
  fakemex::host_reset();
  problem_forget();
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) {
    // Neither the zeros of spent input nor the 0xFF runs that mutations
    // favour select the rare step.
    if (in.ConsumeIntegralInRange<int>(0, 31) == 17)
      module_clear();
    else
      call(in);
    fuzz::require_consistent_structure();
    // Arrays live for one call, as in the host.
    const auto handler = fakemex::at_exit_handler;
    fakemex::host_reset();
    fakemex::at_exit_handler = handler;
  }
  reset_to_load_state();
  fakemex::host_reset();
  return 0;
}
