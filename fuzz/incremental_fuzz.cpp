// Fuzz target of the incremental interface. The input is read as a program
// of steps over a few solver instances at once (the module's own and up to
// three created ones, released in any order): variables, input clauses at
// whatever level the solver stands, assumptions (both polarities, repeats,
// root-fixed variables), solves under conflict and propagation limits,
// value queries, failed sets, model reduction, blocked decisions, a proof
// sink, and errors raised through the allocation seam and taken by a
// handler that throws.
// Every instance stays within a few variables, so every answer is judged
// by enumeration: a model satisfies every clause given and every
// assumption; a failed set is a subset of the assumptions that the formula
// refutes; an empty one comes only with a formula that is unsatisfiable in
// itself; every clause the proof sink sees follows from the formula. After
// every step the current instance's whole structure must be consistent.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "checker.h"
#include "drat_check.h"
#include "formula_check.h"
#include "stats.h"

namespace {

// Few enough variables that every question is answered by enumeration, and
// an input of a few hundred bytes still reaches restarts and reductions.
constexpr uint32_t VAR_N_MAX = 14;
constexpr int CLAUSE_LENGTH_MAX = 5;
constexpr uint32_t ASSUMPTIONS_MAX = 24;
// The module's own instance and three created ones.
constexpr size_t SLOT_N = 4;

// What the target gave one instance since its SAT_init, and what it asked
// for the next solve.
struct problem {
  bool initialised = false;
  uint32_t var_n = 0;
  fuzz::formula clauses;
  // Every assignment of variables 1 to var_n (bit v - 1 for variable v)
  // that satisfies every clause: the oracle for each clause the proof sink
  // reports, kept as clauses and variables arrive.
  std::vector<uint16_t> models{0};
  std::vector<int> assumptions;
  std::vector<bool> blocked = std::vector<bool>(VAR_N_MAX + 1, false);
  bool unsat_confirmed = false;
  // The proof: on when a sink is installed; complete when it was installed
  // before the problem began, so that it must hold the empty clause exactly
  // when the formula is found unsatisfiable.
  bool proof_on = false;
  bool proof_complete = false;
  std::vector<drat::step> proof;
  bool proof_empty_clause = false;
};

// Limits outlive a solve that an error ends: only a solve that returns
// clears them. They belong to the instance and outlive SAT_init.
struct limits {
  uint64_t conflicts = 0;
  bool propagations = false;
};

struct slot {
  bool live = false;
  SAT_instance *instance = nullptr; // null for the module's own
  problem given;
  limits pending;
};

std::array<slot, SLOT_N> slots;
size_t current = 0;

slot &now() { return slots[current]; }
problem &given() { return now().given; }

struct solver_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void error_throw(void *, const char *message) {
  throw solver_error(message);
}

// A clause as two masks of variables, its positive and its negative
// literals, so that testing an assignment costs two ANDs.
struct clause_masks {
  uint32_t positive = 0;
  uint32_t negative = 0;
};

clause_masks masks_of(const fuzz::clause &c) {
  clause_masks masks;
  for (int x : c)
    (x > 0 ? masks.positive : masks.negative) |= 1u << (std::abs(x) - 1);
  return masks;
}

bool model_satisfies(uint32_t m, clause_masks c) {
  return ((m & c.positive) | (~m & c.negative)) != 0;
}

bool models_satisfy(const std::vector<uint16_t> &models,
                    const fuzz::clause &c) {
  const clause_masks masks = masks_of(c);
  for (uint16_t m : models)
    if (!model_satisfies(m, masks))
      return false;
  return true;
}

// The proof sink: every derived clause must follow from the formula as it
// stands, an empty one only from a formula without models.
void proof_record(void *data, int deleted, uint32_t n, const SAT_lit *lits) {
  problem &p = *static_cast<problem *>(data);
  fuzz::require(deleted == 0 || deleted == 1, "proof step of unknown kind");
  fuzz::clause c;
  for (uint32_t i = 0; i < n; ++i) {
    fuzz::require(lits[i] > 1 && (lits[i] >> 1) <= p.var_n,
                  "proof literal of no variable");
    c.push_back(fuzz::dimacs_of(lits[i]));
  }
  p.proof.push_back({deleted == 1, c});
  if (deleted == 1)
    return;
  fuzz::require(models_satisfy(p.models, c),
                "proof clause " + fuzz::clause_text(c) +
                    " does not follow from the formula");
  if (c.empty())
    p.proof_empty_clause = true;
}

// A problem that ends whole (not by an error) with a complete proof: the
// independent checker must accept every step, and the refutation exactly
// when the empty clause came.
void proof_check(const problem &p) {
  if (!p.proof_complete)
    return;
  const drat::verdict verdict = drat::check(p.clauses, p.proof);
  fuzz::trace("proof of ", p.proof.size(),
              " steps: ", verdict.valid ? "refutation" : "no refutation");
  fuzz::require(verdict.steps_ok, "proof rejected: " + verdict.message);
  fuzz::require(verdict.valid == p.proof_empty_clause,
                "proof refutes a formula it should not, or fails to");
}

// A fresh problem on the current instance; a sink installed before it sees
// all of it.
void problem_begin() {
  const bool proof_on = given().proof_on;
  given() = problem{};
  given().initialised = true;
  given().proof_on = proof_on;
  given().proof_complete = proof_on;
  if (proof_on)
    SAT_proof_set(proof_record, &given());
}

void problem_end_whole() {
  if (given().initialised)
    proof_check(given());
}

void init() {
  problem_end_whole();
  fuzz::trace("init");
  SAT_init();
  problem_begin();
}

void ensure_initialised() {
  if (!given().initialised)
    init();
}

void vars_create(FuzzedDataProvider &in) {
  const uint32_t room = VAR_N_MAX - given().var_n;
  if (room == 0)
    return;
  const uint32_t k = in.ConsumeIntegralInRange<uint32_t>(1, std::min(room, 3u));
  // The models first: an error partway leaves no problem to compare.
  problem &p = given();
  for (uint32_t i = 0; i < k; ++i) {
    const uint16_t bit = static_cast<uint16_t>(1u << p.var_n);
    const size_t count = p.models.size();
    for (size_t j = 0; j < count; ++j)
      p.models.push_back(static_cast<uint16_t>(p.models[j] | bit));
    ++p.var_n;
  }
  if (in.ConsumeBool()) {
    for (uint32_t i = 0; i < k; ++i)
      SAT_var_new();
  } else {
    SAT_var_new_id(SAT_var_n_get() + k);
  }
  fuzz::trace("variables: ", SAT_var_n_get());
}

// With no variable yet, one or more are created first (an exhausted input
// still creates one).
SAT_var var_pick(FuzzedDataProvider &in) {
  if (given().var_n == 0)
    vars_create(in);
  return in.ConsumeIntegralInRange<SAT_var>(1, given().var_n);
}

// The clause enters the oracle before the solver, whose sink may report a
// shorter form of it during the call.
void clause_submit(const fuzz::clause &c) {
  problem &p = given();
  p.clauses.push_back(c);
  const clause_masks masks = masks_of(c);
  p.models.erase(std::remove_if(p.models.begin(), p.models.end(),
                                [masks](uint16_t m) {
                                  return !model_satisfies(m, masks);
                                }),
                 p.models.end());
  SAT_lit *const lits =
      static_cast<SAT_lit *>(std::malloc(c.size() * sizeof(SAT_lit)));
  for (size_t i = 0; i < c.size(); ++i)
    lits[i] = fuzz::lit_of(c[i]);
  fuzz::trace("clause ", fuzz::clause_text(c), " at level ", SAT_level_get());
  SAT_clause_new(static_cast<uint32_t>(c.size()), lits);
}

void clause_add(FuzzedDataProvider &in, int length_max) {
  const int length = in.ConsumeIntegralInRange<int>(0, length_max);
  fuzz::clause c;
  for (int i = 0; i < length; ++i) {
    const int var = static_cast<int>(var_pick(in));
    c.push_back(in.ConsumeBool() ? var : -var);
  }
  clause_submit(c);
}

// Random 3-clauses near the threshold from a few bytes, for formulas with
// enough conflicts to learn, restart and reduce under assumptions.
void clause_batch_add(FuzzedDataProvider &in) {
  uint64_t state = in.ConsumeIntegral<uint32_t>();
  const uint32_t target = in.ConsumeIntegralInRange<uint32_t>(3, VAR_N_MAX);
  while (given().var_n < target) {
    problem &p = given();
    const size_t count = p.models.size();
    for (size_t j = 0; j < count; ++j)
      p.models.push_back(static_cast<uint16_t>(p.models[j] | (1u << p.var_n)));
    ++p.var_n;
  }
  SAT_var_new_id(given().var_n);
  const uint32_t var_n = given().var_n;
  const uint32_t count =
      var_n * in.ConsumeIntegralInRange<uint32_t>(20, 50) / 10;
  for (uint32_t i = 0; i < count; ++i) {
    fuzz::clause c;
    for (int t = 0; t < 3; ++t) {
      const uint64_t r = fuzz::splitmix64(state);
      const int var = static_cast<int>(r % var_n) + 1;
      c.push_back((r >> 32) & 1 ? var : -var);
    }
    clause_submit(c);
  }
}

// Assumptions of every kind the interface allows: any literal, a repeat,
// the negation of one already assumed, and a variable fixed at the root.
int assumption_pick(FuzzedDataProvider &in) {
  const std::vector<int> &held = given().assumptions;
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
  case 0:
    if (!held.empty())
      return held[in.ConsumeIntegralInRange<size_t>(0, held.size() - 1)];
    break;
  case 1:
    if (!held.empty())
      return -held[in.ConsumeIntegralInRange<size_t>(0, held.size() - 1)];
    break;
  case 2: {
    std::vector<int> fixed;
    for (SAT_var v = 1; v <= given().var_n; ++v)
      if (SAT_var_value(v) != VAL_UNDEF && SAT_var_level(v) == ROOT_LEVEL)
        fixed.push_back(static_cast<int>(v));
    if (!fixed.empty()) {
      const int v =
          fixed[in.ConsumeIntegralInRange<size_t>(0, fixed.size() - 1)];
      return in.ConsumeBool() ? v : -v;
    }
    break;
  }
  default:
    break;
  }
  const int v = static_cast<int>(var_pick(in));
  return in.ConsumeBool() ? v : -v;
}

void assume(FuzzedDataProvider &in) {
  const uint32_t k = in.ConsumeIntegralInRange<uint32_t>(1, 6);
  for (uint32_t i = 0; i < k && given().assumptions.size() < ASSUMPTIONS_MAX;
       ++i) {
    const int a = assumption_pick(in);
    fuzz::trace("assume ", a);
    given().assumptions.push_back(a);
    SAT_assume(fuzz::lit_of(a));
  }
}

void limits_set(FuzzedDataProvider &in) {
  if (in.ConsumeBool()) {
    now().pending.conflicts = in.ConsumeIntegralInRange<uint64_t>(0, 12);
    SAT_limit_conflicts_set(now().pending.conflicts);
    fuzz::trace("conflict limit ", now().pending.conflicts);
  } else {
    const uint64_t limit = in.ConsumeIntegralInRange<uint64_t>(0, 400);
    now().pending.propagations = limit != 0;
    SAT_limit_propagations_set(limit);
    fuzz::trace("propagation limit ", limit);
  }
}

bool formula_satisfiable_with(const std::vector<int> &units) {
  fuzz::formula f = given().clauses;
  for (int u : units)
    f.push_back({u});
  return fuzz::brute_force_satisfiable(f, given().var_n);
}

// With variables blocked from decisions a SAT answer may leave them open:
// then no clause may be false or unit under the values it gives.
void partial_model_check() {
  for (const fuzz::clause &c : given().clauses) {
    std::vector<int> open;
    bool satisfied = false;
    for (int x : c) {
      satisfied = satisfied || fuzz::lit_true_now(x);
      if (SAT_var_value(static_cast<SAT_var>(std::abs(x))) == VAL_UNDEF &&
          std::find(open.begin(), open.end(), x) == open.end())
        open.push_back(x);
    }
    fuzz::require(satisfied || open.size() >= 2,
                  "SAT leaves clause " + fuzz::clause_text(c) +
                      " false or unit under a partial model");
  }
}

// The value queries agree with each other, leave only blocked variables
// open, and satisfy every clause and every assumption.
void model_check(const std::vector<int> &assumed) {
  bool complete = true;
  for (SAT_var v = 1; v <= given().var_n; ++v) {
    const uint8_t value = SAT_var_value(v);
    const SAT_lit positive = 2 * v + 1;
    if (value == VAL_UNDEF) {
      fuzz::require(given().blocked[v], "SAT leaves decidable variable " +
                                            std::to_string(v) + " open");
      fuzz::require(SAT_lit_value_undef(positive) &&
                        SAT_lit_value_undef(SAT_lit_neg(positive)),
                    "value queries disagree on open variable " +
                        std::to_string(v));
      complete = false;
      continue;
    }
    fuzz::require(value == VAL_TRUE || value == VAL_FALSE,
                  "variable " + std::to_string(v) + " has no value code");
    fuzz::require(SAT_lit_value(positive) == value &&
                      SAT_lit_value(SAT_lit_neg(positive)) == 1 - value &&
                      SAT_lit_true(positive) == value &&
                      !SAT_lit_value_undef(positive),
                  "value queries disagree on variable " + std::to_string(v));
  }
  if (complete)
    fuzz::require_model(given().clauses, "SAT_solve");
  else
    partial_model_check();
  for (int a : assumed)
    fuzz::require(fuzz::lit_true_now(a),
                  "the model falsifies assumption " + std::to_string(a));
}

std::vector<int> failed_read() {
  std::vector<int> failed;
  const SAT_lit *const lits = SAT_failed_get();
  for (uint32_t i = 0; i < SAT_failed_n_get(); ++i)
    failed.push_back(fuzz::dimacs_of(lits[i]));
  return failed;
}

// SAT_failed agrees with the set for every literal, assumed or not.
void failed_queries_check(const std::vector<int> &failed) {
  for (SAT_var v = 1; v <= given().var_n; ++v)
    for (int x : {static_cast<int>(v), -static_cast<int>(v)}) {
      const bool in_set =
          std::find(failed.begin(), failed.end(), x) != failed.end();
      fuzz::require(SAT_failed(fuzz::lit_of(x)) == (in_set ? 1 : 0),
                    "SAT_failed disagrees with the failed set on " +
                        std::to_string(x));
    }
}

// The failed set lists assumptions in the order given, each once, and the
// formula refutes them.
void failed_set_check(const std::vector<int> &assumed,
                      const std::vector<int> &failed) {
  std::vector<int> order;
  for (int a : assumed)
    if (std::find(order.begin(), order.end(), a) == order.end())
      order.push_back(a);
  size_t j = 0;
  for (int a : order)
    if (j < failed.size() && failed[j] == a)
      ++j;
  fuzz::require(j == failed.size(), "the failed set " +
                                        fuzz::clause_text(failed) +
                                        " is not a subsequence of the "
                                        "assumptions " +
                                        fuzz::clause_text(assumed));
  fuzz::require(!formula_satisfiable_with(failed),
                "the formula and the failed set " + fuzz::clause_text(failed) +
                    " are satisfiable");
}

// UNSAT with no failed set: the formula itself, for good.
void formula_unsat_check(const char *where) {
  fuzz::require(SAT_status_get() == SAT_STATUS_UNSAT,
                std::string(where) + ": UNSAT for good but the status is " +
                    std::to_string(SAT_status_get()));
  if (!given().unsat_confirmed) {
    fuzz::require_unsat_confirmed(given().clauses, given().var_n, VAR_N_MAX,
                                  where);
    fuzz::require(given().models.empty(),
                  "enumeration and the oracle's models disagree");
  }
  given().unsat_confirmed = true;
}

void unsat_answer_check(const std::vector<int> &assumed) {
  const std::vector<int> failed = failed_read();
  failed_queries_check(failed);
  if (failed.empty()) {
    formula_unsat_check("SAT_solve");
    return;
  }
  fuzz::require(SAT_level_get() == ROOT_LEVEL,
                "an UNSAT answer under assumptions left the root level");
  fuzz::require(SAT_status_get() == SAT_STATUS_UNDEF,
                "UNSAT under assumptions did not leave the problem usable");
  fuzz::require(!assumed.empty(), "a failed set without assumptions");
  failed_set_check(assumed, failed);
}

void undef_answer_check(const limits &asked, uint64_t conflicts) {
  fuzz::require(asked.conflicts != 0 || asked.propagations,
                "a solve stopped that nothing asked to stop");
  fuzz::require(conflicts >= 1, "a solve without conflicts stopped");
  fuzz::require(SAT_level_get() == ROOT_LEVEL &&
                    SAT_status_get() == SAT_STATUS_UNDEF &&
                    SAT_failed_n_get() == 0,
                "a stopped solve left the root level, its status or a "
                "failed set");
}

void solve() {
  const std::vector<int> assumed = given().assumptions;
  given().assumptions.clear();
  const limits asked = now().pending;
  now().pending = limits{};
  const uint64_t conflicts_before = SAT_stats_get()->conflicts;
  const int status = SAT_solve();
  const uint64_t conflicts = SAT_stats_get()->conflicts - conflicts_before;
  fuzz::trace("solve under ", fuzz::clause_text(assumed), ": ", status, ", ",
              conflicts, " conflicts");
  if (asked.conflicts != 0)
    fuzz::require(conflicts <= asked.conflicts,
                  "the conflict limit was passed over");
  if (status == SAT_STATUS_UNDEF) {
    undef_answer_check(asked, conflicts);
    return;
  }
  if (status == SAT_STATUS_UNSAT) {
    unsat_answer_check(assumed);
    return;
  }
  fuzz::require(status == SAT_STATUS_SAT, "unknown answer");
  fuzz::require(SAT_status_get() == SAT_STATUS_SAT && SAT_failed_n_get() == 0,
                "a SAT answer is not kept, or has a failed set");
  failed_queries_check({});
  model_check(assumed);
}

// A restart can find the formula unsatisfiable at the root, never a model.
void restart() {
  SAT_restart();
  fuzz::trace("restart: status ", SAT_status_get());
  fuzz::require(SAT_level_get() == ROOT_LEVEL, "a restart left the root");
  if (SAT_status_get() == SAT_STATUS_UNSAT)
    formula_unsat_check("SAT_restart");
}

// Blocking and unblocking are allowed at the root only: the step restarts
// first or does nothing. Unblocking a variable that a SAT answer left open
// undoes the answer.
void decide_flag_set(FuzzedDataProvider &in) {
  const bool block = in.ConsumeBool();
  if (SAT_level_get() != ROOT_LEVEL) {
    if (!in.ConsumeBool())
      return;
    restart();
  }
  const SAT_var var = var_pick(in);
  const bool open_in_model =
      SAT_status_get() == SAT_STATUS_SAT && SAT_var_value(var) == VAL_UNDEF;
  fuzz::trace(block ? "block " : "unblock ", var);
  if (block)
    SAT_var_block_decide(var);
  else
    SAT_var_unblock_decide(var);
  given().blocked[var] = block;
  fuzz::require(SAT_var_decide(var) == (block ? 0 : 1),
                "the decision flag is not what was set");
  if (!block && open_in_model)
    fuzz::require(SAT_status_get() == SAT_STATUS_UNDEF,
                  "unblocking an open variable kept the SAT answer");
}

// A reduced model is a subsequence of the order given, drops decisions only
// under flag 2, and with the root facts still satisfies every clause given.
void reduced_model_check(const std::vector<SAT_lit> &order,
                         const std::vector<SAT_lit> &kept, uint32_t flags) {
  size_t j = 0;
  for (SAT_lit l : order) {
    if (j < kept.size() && kept[j] == l) {
      ++j;
      continue;
    }
    fuzz::require(!(flags & 2) || SAT_lit_reason(l) == CLAUSE_UNDEF,
                  "decisions-only reduction drops an implied literal");
  }
  fuzz::require(j == kept.size(),
                "reduced model is not a subsequence of the order given");
  std::vector<bool> held(2 * given().var_n + 2, false);
  for (SAT_lit l : kept)
    held[l] = true;
  for (SAT_var v = 1; v <= given().var_n; ++v)
    if (SAT_var_level(v) == ROOT_LEVEL)
      held[2 * v + SAT_var_value(v)] = true;
  for (const fuzz::clause &c : given().clauses) {
    bool hit = fuzz::tautological(c);
    for (int x : c)
      hit = hit || held[fuzz::lit_of(x)];
    fuzz::require(hit, "reduced model misses clause " + fuzz::clause_text(c));
  }
}

// Only a complete model can be reduced.
void model_reduce(FuzzedDataProvider &in) {
  if (SAT_status_get() != SAT_STATUS_SAT || SAT_trail_n_get() != given().var_n)
    return;
  const uint32_t flags = in.ConsumeIntegralInRange<uint32_t>(0, 3);
  const uint32_t count = SAT_trail_n_get();
  const std::vector<SAT_lit> trail(solver.stack_lit, solver.stack_lit + count);
  std::vector<SAT_lit> order = trail;
  SAT_lit *lits = nullptr;
  uint32_t n = 0;
  if (count > 0 && in.ConsumeBool()) {
    for (uint32_t i = count; i > 1; --i)
      std::swap(order[i - 1],
                order[in.ConsumeIntegralInRange<uint32_t>(0, i - 1)]);
    lits = static_cast<SAT_lit *>(std::malloc(count * sizeof(SAT_lit)));
    std::memcpy(lits, order.data(), count * sizeof(SAT_lit));
    n = count;
  }
  fuzz::trace("model reduce: flags ", flags, n == 0 ? ", trail" : ", order");
  try {
    SAT_model_reduce(&lits, &n, flags);
  } catch (const solver_error &) {
    // The block stays the host's, resized or not.
    std::free(lits);
    throw;
  }
  const std::vector<SAT_lit> kept(lits, lits + n);
  std::free(lits);
  fuzz::require(std::equal(trail.begin(), trail.end(), solver.stack_lit) &&
                    SAT_trail_n_get() == count &&
                    SAT_status_get() == SAT_STATUS_SAT,
                "model reduction changed the solver");
  reduced_model_check(order, kept, flags);
}

// Installing the sink midway gives an incomplete proof, still one of
// implied clauses; removing it ends the record.
void proof_toggle() {
  problem &p = given();
  p.proof_on = !p.proof_on;
  fuzz::trace(p.proof_on ? "proof on" : "proof off");
  if (p.proof_on) {
    p.proof_complete = false;
    SAT_proof_set(proof_record, &p);
  } else {
    SAT_proof_set(nullptr, nullptr);
  }
}

// The state of a slot agrees with what the target gave it.
void slot_check() {
  fuzz::require(SAT_instance_current() == now().instance,
                "the current instance is not the one selected");
  fuzz::require(SAT_initialised() == (given().initialised ? 1 : 0),
                "the instance's lifecycle differs from the calls made");
  if (given().initialised)
    fuzz::require(SAT_var_n_get() == given().var_n,
                  "the instance lost or gained variables");
  fuzz::require_consistent_structure();
}

void select(size_t index) {
  current = index;
  SAT_instance_select(now().instance);
}

size_t live_slot_pick(FuzzedDataProvider &in, size_t first) {
  std::vector<size_t> live;
  for (size_t i = first; i < SLOT_N; ++i)
    if (slots[i].live)
      live.push_back(i);
  if (live.empty())
    return SLOT_N;
  return live[in.ConsumeIntegralInRange<size_t>(0, live.size() - 1)];
}

void instance_create(FuzzedDataProvider &in) {
  size_t free_index = 1;
  while (free_index < SLOT_N && slots[free_index].live)
    ++free_index;
  if (free_index == SLOT_N)
    return;
  SAT_instance *const instance = SAT_instance_new();
  fuzz::require(instance != nullptr, "no instance");
  slots[free_index] = slot{};
  slots[free_index].live = true;
  slots[free_index].instance = instance;
  fuzz::trace("instance ", free_index, " created");
  if (in.ConsumeBool()) {
    select(free_index);
    fuzz::trace("instance ", free_index, " selected");
  }
}

void instance_release_at(size_t index) {
  if (slots[index].given.initialised)
    proof_check(slots[index].given);
  fuzz::trace("instance ", index, " released");
  SAT_instance_release(slots[index].instance);
  slots[index] = slot{};
}

// Releasing one instance leaves every other as it was, whichever is
// current.
void instance_release(FuzzedDataProvider &in) {
  const size_t index = live_slot_pick(in, 1);
  if (index == SLOT_N)
    return;
  const bool was_current = index == current;
  instance_release_at(index);
  // The released instance may still be the thread's current one: select
  // before any other call.
  for (size_t i = 0; i < SLOT_N; ++i)
    if (slots[i].live && i != current) {
      SAT_instance_select(slots[i].instance);
      fuzz::require(SAT_initialised() == (slots[i].given.initialised ? 1 : 0),
                    "a release changed another instance");
      fuzz::require_consistent_structure();
    }
  select(was_current ? live_slot_pick(in, 0) : current);
}

void instance_step(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
  case 0:
    instance_create(in);
    break;
  case 1:
    select(live_slot_pick(in, 0));
    fuzz::trace("instance ", current, " selected");
    break;
  default:
    instance_release(in);
  }
}

void lifecycle_step(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
  case 0:
    init();
    break;
  case 1:
    problem_end_whole();
    fuzz::trace("reset");
    SAT_reset();
    problem_begin();
    break;
  default:
    // A second release is harmless; the next step sets up a new problem.
    problem_end_whole();
    fuzz::trace("done");
    SAT_done();
    SAT_done();
    given().initialised = false;
  }
}

void operation(FuzzedDataProvider &in, int kind);

// One operation with the n-th allocation from now made to fail. When it
// fails, the handler gets the message after the solver has released the
// problem: the instance must be released and consistent, and serve the
// next SAT_init. An error spends the pending limits, whatever it
// interrupted.
void error_step(FuzzedDataProvider &in) {
  const long countdown = in.ConsumeIntegralInRange<long>(0, 40);
  const int kind = in.ConsumeIntegralInRange<int>(0, 7);
  fuzz::trace("allocation ", countdown, " from now fails");
  SAT_error_handler_set(error_throw, nullptr);
  alloc_fail_countdown = countdown;
  try {
    operation(in, kind);
    alloc_fail_countdown = -1;
  } catch (const solver_error &error) {
    alloc_fail_countdown = -1;
    const std::string message = error.what();
    fuzz::trace("error: ", message);
    fuzz::require(message.rfind("malloc error on line ", 0) == 0 ||
                      message.rfind("realloc error on line ", 0) == 0,
                  "unexpected error message " + message);
    fuzz::require(SAT_initialised() == 0, "an error left the problem in place");
    const bool proof_on = given().proof_on;
    given() = problem{};
    given().proof_on = proof_on;
    now().pending = limits{};
  }
  SAT_error_handler_set(nullptr, nullptr);
}

// The operations an error may interrupt, and the rest of the program.
void operation(FuzzedDataProvider &in, int kind) {
  switch (kind) {
  case 0:
    solve();
    break;
  case 1:
    clause_add(in, CLAUSE_LENGTH_MAX);
    break;
  case 2:
    clause_batch_add(in);
    break;
  case 3:
    vars_create(in);
    break;
  case 4:
    assume(in);
    break;
  case 5:
    model_reduce(in);
    break;
  case 6:
    restart();
    break;
  default:
    init();
  }
}

// Either profile may drive an instance at any point, between any two
// operations: every answer must hold whichever search found it.
void profile_choose(FuzzedDataProvider &in) {
  const char *const name = in.ConsumeBool() ? "modern" : "default";
  fuzz::require(SAT_profile_set(name) == 1, "a known profile was refused");
  fuzz::trace("profile ", name);
}

void step(FuzzedDataProvider &in) {
  const int kind = in.ConsumeIntegralInRange<int>(0, 17);
  if (kind != 13)
    ensure_initialised();
  switch (kind) {
  case 0:
    vars_create(in);
    break;
  case 1:
  case 2:
    clause_add(in, CLAUSE_LENGTH_MAX);
    break;
  case 3:
    clause_add(in, 1);
    break;
  case 4:
    clause_batch_add(in);
    break;
  case 5:
  case 6:
    assume(in);
    break;
  case 7:
  case 8:
    solve();
    break;
  case 9:
    limits_set(in);
    break;
  case 10:
    model_reduce(in);
    break;
  case 11:
    proof_toggle();
    break;
  case 12:
    restart();
    break;
  case 13:
    instance_step(in);
    break;
  case 14:
    lifecycle_step(in);
    break;
  case 15:
    decide_flag_set(in);
    break;
  case 16:
    profile_choose(in);
    break;
  default:
    error_step(in);
  }
}

// Every input starts from a freshly loaded module and ends with every
// instance it created released.
void slots_begin() {
  reset_to_load_state();
  slots = {};
  slots[0].live = true;
  current = 0;
  SAT_instance_select(nullptr);
}

void slots_end() {
  for (size_t i = 1; i < SLOT_N; ++i)
    if (slots[i].live)
      instance_release_at(i);
  SAT_instance_select(nullptr);
  current = 0;
  problem_end_whole();
  reset_to_load_state();
  slots = {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  slots_begin();
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) {
    step(in);
    slot_check();
  }
  slots_end();
  return 0;
}
