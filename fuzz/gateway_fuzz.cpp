// Fuzz target of the MEX gateway through the project's fake MEX host. The
// input is a sequence of calls of sat with arrays of any class, shape and
// content, dense or sparse (stored zeros, NaN, infinities, -0.0, empty and
// V-by-0 shapes, sizes past the solver's limits without storage behind
// them), any command value and any argument and output count, and now and
// then a clear sat. The fake host raises mexErrMsgIdAndTxt as a C++
// exception, which the target catches as the host would end the call.
//
// Checked after every call: the solver's whole structure; a refusal leaves
// the problem as it was; a call of the long-standing forms (sat(0), sat(2),
// r = sat(k, M), [r, x] = sat(k, M) with a real double M) succeeds; every
// satisfiable answer satisfies every clause given since the problem began,
// its model output agrees with the solver, and an unsatisfiable answer on
// few variables survives enumeration.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fake_host.h"
#include "formula_check.h"
#include "internal.h"

namespace {

constexpr uint32_t ENUMERATION_VAR_N_MAX = 16;
constexpr mwSize VAR_MAX = SAT_VAR_MAX;
constexpr mwSize CLAUSE_MAX = SAT_CLAUSE_MAX;
constexpr mwSize SMALL_EXTENT = 1000;

struct problem {
  fuzz::formula clauses; // given since the problem began
  bool known = true;     // false once a call added clauses the target
                         // cannot read (a form it does not model)
  bool unsat_confirmed = false;
};

problem given;

void problem_forget() { given = problem{}; }

double entry_value(FuzzedDataProvider &in) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double palette[] = {1.0,
                            -1.0,
                            0.0,
                            -0.0,
                            2.0,
                            0.5,
                            nan,
                            inf,
                            -inf,
                            std::nextafter(1.0, 2.0),
                            std::nextafter(1.0, 0.0),
                            1e300,
                            -1e-300,
                            std::numeric_limits<double>::denorm_min()};
  // Mostly the two literal signs, so that formulas have some substance.
  if (in.ConsumeIntegralInRange<int>(0, 3) != 0)
    return in.ConsumeBool() ? 1.0 : -1.0;
  return in.PickValueInArray(palette);
}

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

void element_kind_set(FuzzedDataProvider &in, mxArray *a) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
    a->element_class =
        in.PickValueInArray({mx_class::single_class, mx_class::char_class,
                             mx_class::logical_class});
  a->complex = in.ConsumeIntegralInRange<int>(0, 15) == 0;
}

// Column-major values for every element of the dimensions.
mxArray *dense_read(FuzzedDataProvider &in) {
  mxArray *const a = fakemex::array_new();
  a->dims = {extent(in), extent(in)};
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
    a->dims.push_back(in.ConsumeIntegralInRange<mwSize>(0, 3));
  mwSize count = 1;
  for (mwSize d : a->dims)
    count *= d;
  a->pr.resize(count);
  for (double &x : a->pr)
    x = in.ConsumeBool() ? entry_value(in) : 0.0;
  return a;
}

// Row indices rise within each column, without repeats, as every host
// stores them; the stored values may be zero.
mxArray *sparse_read(FuzzedDataProvider &in) {
  mxArray *const a = fakemex::array_new();
  a->sparse = true;
  const mwSize m = extent(in), n = extent(in);
  a->dims = {m, n};
  a->jc.push_back(0);
  for (mwSize k = 0; k < n; ++k) {
    for (mwIndex r = 0; r < m; ++r)
      if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        a->ir.push_back(r);
        a->pr.push_back(entry_value(in));
      }
    a->jc.push_back(a->ir.size());
  }
  return a;
}

// A shape past the solver's limits with no storage behind it: the gateway
// must refuse it before reading anything.
mxArray *oversized_read(FuzzedDataProvider &in) {
  const bool sparse = in.ConsumeBool();
  const mwSize big[] = {VAR_MAX + 1, CLAUSE_MAX + 1, mwSize{1} << 40,
                        std::numeric_limits<uint32_t>::max() + mwSize{1}};
  const mwSize huge = in.PickValueInArray(big);
  const mwSize other = in.ConsumeIntegralInRange<mwSize>(0, 3);
  // Sparse: rows are variables, columns clauses; dense the other way.
  const bool rows_huge = in.ConsumeBool();
  return fakemex::shape_only(rows_huge ? huge : other, rows_huge ? other : huge,
                             sparse);
}

// allow_oversized: only where the gateway must refuse the array unread; a
// command is read whatever its size, and a real one has its storage.
mxArray *matrix_read(FuzzedDataProvider &in, bool allow_oversized) {
  mxArray *a = nullptr;
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
  case 0:
    if (allow_oversized)
      return oversized_read(in);
    [[fallthrough]];
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
    a = sparse_read(in);
    break;
  default:
    a = dense_read(in);
  }
  element_kind_set(in, a);
  return a;
}

mxArray *command_read(FuzzedDataProvider &in) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double commands[] = {0.0,  1.0, 2.0,  -0.0, nan,   inf,
                             -inf, 3.0, -1.0, 0.5,  1e300, 2.0000000000000004};
  const int kind = in.ConsumeIntegralInRange<int>(0, 15);
  if (kind == 0)
    return matrix_read(in, false);
  mxArray *const a =
      fakemex::scalar(kind < 4   ? 1.0
                      : kind < 7 ? 0.0
                                 : in.PickValueInArray(commands));
  if (kind == 1) {
    // A row of commands: only the first element counts.
    a->dims = {1, 3};
    a->pr = {a->pr[0], in.PickValueInArray(commands), 2.0};
  }
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0)
    element_kind_set(in, a);
  return a;
}

bool real_double(const mxArray *a) {
  return a->element_class == mx_class::double_class && !a->complex;
}

bool has_storage(const mxArray *a) {
  mwSize count = 1;
  for (mwSize d : a->dims)
    count *= d;
  return a->sparse ? a->jc.size() == a->dims[1] + 1 : a->pr.size() == count;
}

// The forms that every release accepts; they must never be refused.
enum class call_form { other, init, release, solve };

call_form form_of(int nlhs, const std::vector<const mxArray *> &args) {
  if (args.empty())
    return call_form::other;
  const mxArray *const command = args[0];
  if (!real_double(command) || command->sparse || command->pr.empty())
    return call_form::other;
  const double c = command->pr[0];
  if (c == 0.0 || c == 2.0)
    return args.size() == 1 && nlhs <= 1
               ? (c == 0.0 ? call_form::init : call_form::release)
               : call_form::other;
  if (args.size() != 2 || (nlhs != 1 && nlhs != 2))
    return call_form::other;
  // Small enough for any host: a size near the solver's limits may be
  // refused, and one past them must be.
  const mxArray *const m = args[1];
  if (!real_double(m) || m->dims.size() != 2 || !has_storage(m) ||
      m->dims[0] > SMALL_EXTENT || m->dims[1] > SMALL_EXTENT)
    return call_form::other;
  return call_form::solve;
}

// Dense: one clause per row, one variable per column, an entry present
// when unequal to 0.0 (NaN is). Sparse: one variable per row, one clause
// per column, every stored entry present. Exactly 1.0 is the positive
// literal, anything else the negative one.
fuzz::formula clauses_of(const mxArray *m) {
  fuzz::formula f;
  const auto literal = [](mwIndex var_index, double x) {
    const int var = static_cast<int>(var_index) + 1;
    return x == 1.0 ? var : -var;
  };
  if (m->sparse) {
    for (mwSize k = 0; k + 1 < m->jc.size(); ++k) {
      fuzz::clause c;
      for (mwIndex e = m->jc[k]; e < m->jc[k + 1]; ++e)
        c.push_back(literal(m->ir[e], m->pr[e]));
      f.push_back(c);
    }
    return f;
  }
  const mwSize rows = m->dims[0], columns = m->dims[1];
  for (mwIndex r = 0; r < rows; ++r) {
    fuzz::clause c;
    for (mwIndex k = 0; k < columns; ++k)
      if (m->pr[r + rows * k] != 0.0)
        c.push_back(literal(k, m->pr[r + rows * k]));
    f.push_back(c);
  }
  return f;
}

mwSize var_n_of(const mxArray *m) {
  return m->sparse ? m->dims[0] : m->dims[1];
}

struct snapshot {
  int initialised;
  uint32_t var_n;
  uint32_t clause_n;
  int32_t status;
};

snapshot snapshot_take() {
  return {SAT_initialised(), SAT_var_n_get(), solver.stack_clause_n,
          SAT_initialised() ? SAT_status_get() : SAT_STATUS_UNDEF};
}

void refusal_check(const snapshot &before, const fakemex::mex_error &e) {
  fuzz::trace("  refused: ", e.identifier);
  fuzz::require(e.identifier.rfind("sat", 0) == 0,
                "error identifier '" + e.identifier + "' is not the module's");
  // Only a clause buffer that cannot be had is found midway.
  if (e.identifier == "sat_solver:memory") {
    given.known = false;
    return;
  }
  const snapshot after = snapshot_take();
  fuzz::require(
      after.initialised == before.initialised && after.var_n == before.var_n &&
          after.clause_n == before.clause_n && after.status == before.status,
      "refusal '" + e.identifier + "' changed the problem");
}

void answer_check(const mxArray *matrix, int nlhs,
                  const std::vector<mxArray *> &outputs) {
  const mxArray *const r = outputs[0];
  fuzz::require(r != nullptr && r->dims == std::vector<mwSize>{1, 1} &&
                    r->pr.size() == 1,
                "no 1x1 answer");
  const double answer = r->pr[0];
  fuzz::trace("  answer ", answer);
  fuzz::require(answer == 0.0 || answer == 1.0, "answer is neither 0 nor 1");
  fuzz::require(fakemex::printed == (answer == 1.0 ? "satis\n" : "unsatis\n"),
                "printed '" + fakemex::printed + "'");
  const mwSize var_n = var_n_of(matrix);
  if (nlhs == 2) {
    const mxArray *const x = outputs[1];
    fuzz::require(x != nullptr && x->dims == std::vector<mwSize>{var_n, 1} &&
                      x->pr.size() == var_n,
                  "model output has the wrong shape");
    for (mwIndex j = 0; j < var_n; ++j) {
      const double expected =
          answer == 0.0                                             ? 0.0
          : SAT_var_value(static_cast<SAT_var>(j + 1)) != VAL_FALSE ? 1.0
                                                                    : -1.0;
      fuzz::require(x->pr[j] == expected, "model output disagrees with the "
                                          "solver at variable " +
                                              std::to_string(j + 1));
    }
  }
  if (!given.known)
    return;
  if (answer == 1.0) {
    fuzz::require(SAT_trail_n_get() == SAT_var_n_get(),
                  "satisfiable with variables unassigned");
    fuzz::require_model(given.clauses, "sat");
  } else if (!given.unsat_confirmed) {
    fuzz::require_unsat_confirmed(given.clauses, SAT_var_n_get(),
                                  ENUMERATION_VAR_N_MAX, "sat");
    given.unsat_confirmed = true;
  }
}

// What a successful call did to the problem, as far as the target reads.
void success_apply(call_form form, int nlhs,
                   const std::vector<const mxArray *> &args,
                   const snapshot &before) {
  if (!args.empty() && !args[0]->pr.empty() && real_double(args[0]) &&
      !args[0]->sparse && (args[0]->pr[0] == 0.0 || args[0]->pr[0] == 2.0)) {
    problem_forget();
    return;
  }
  if (form != call_form::solve) {
    // A form of call added later: clauses may have come in unread.
    given.known = false;
    return;
  }
  if (!before.initialised)
    problem_forget();
  for (const fuzz::clause &c : clauses_of(args[1]))
    given.clauses.push_back(c);
  (void)nlhs;
}

void call(FuzzedDataProvider &in) {
  const int nlhs = in.ConsumeIntegralInRange<int>(0, 8) == 8
                       ? in.ConsumeIntegralInRange<int>(0, 4)
                       : in.ConsumeIntegralInRange<int>(1, 2);
  const int nrhs = in.ConsumeIntegralInRange<int>(0, 8) == 8
                       ? in.ConsumeIntegralInRange<int>(0, 4)
                       : 2;
  std::vector<const mxArray *> args;
  for (int i = 0; i < nrhs; ++i)
    args.push_back(i == 0 ? command_read(in) : matrix_read(in, true));
  const call_form form = form_of(nlhs, args);
  // The host always offers at least one output slot.
  std::vector<mxArray *> outputs(static_cast<size_t>(nlhs < 1 ? 1 : nlhs),
                                 nullptr);
  fuzz::trace("call nlhs ", nlhs, " nrhs ", nrhs, " form ",
              static_cast<int>(form));
  const snapshot before = snapshot_take();
  fakemex::printed.clear();
  try {
    mexFunction(nlhs, outputs.data(), nrhs, args.data());
  } catch (const fakemex::mex_error &e) {
    fuzz::require(form == call_form::other ||
                      e.identifier == "sat_solver:memory",
                  "a long-standing form of call is refused: " + e.identifier);
    refusal_check(before, e);
    return;
  }
  success_apply(form, nlhs, args, before);
  if (form == call_form::solve)
    answer_check(args[1], nlhs, outputs);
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
    // Bytes run out as zeros: the rare steps sit at the other end.
    if (in.ConsumeIntegralInRange<int>(0, 15) == 15)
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
