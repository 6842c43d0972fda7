// Fuzz target of the solver's interface. The input is read as a program:
// each step takes an operation and its arguments from the bytes (stop
// requests, limits and a progress function among them) and makes only
// calls the interface allows (a misuse would end the process, and the
// fuzzer with it). After every step the whole structure must be consistent;
// every SAT answer must satisfy every input and lemma clause given since the
// problem began, every UNSAT answer on few variables must survive
// enumeration, and a reduced model must still satisfy the problem.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "checker.h"
#include "formula_check.h"

namespace {

// Small problems: enumeration stays cheap and an input of a few hundred
// bytes reaches restarts, reductions and simplification.
constexpr uint32_t VAR_N_MAX = 20;
constexpr uint32_t ENUMERATION_VAR_N_MAX = 16;
constexpr int CLAUSE_LENGTH_MAX = 7;

struct problem {
  fuzz::formula clauses;        // input and lemma clauses since SAT_init
  fuzz::formula lemmas;         // the lemma clauses among them
  bool unsat_confirmed = false; // clauses only grow, so once is enough
};

problem given;

void problem_forget() { given = problem{}; }

// What may stop the next solve, as far as the target asked for it. Stop
// requests and the progress function outlive SAT_init; limits hold for one
// solve.
struct stop_plan {
  bool interrupt_pending = false; // used up by a solve that stops
  uint64_t conflict_limit = 0;    // for the next solve; 0 none
  bool propagation_limit = false; // for the next solve
  bool progress_installed = false;
};

stop_plan stops;

// The progress function's state: it asks to stop (or raises a stop request,
// as a signal handler would) once it has been called often enough.
struct progress_state {
  uint32_t interval = 0;
  uint32_t calls_before_stop = 0;
  bool interrupt_instead = false;
  uint32_t calls = 0;
  uint64_t conflicts_at_solve_start = 0;
};

progress_state progress;

uint64_t conflicts_now() { return SAT_stats_get()->conflicts; }

int progress_report(void *data, int event) {
  progress_state &p = *static_cast<progress_state *>(data);
  fuzz::require(event == SAT_PROGRESS_CONFLICTS ||
                    event == SAT_PROGRESS_RESTART ||
                    event == SAT_PROGRESS_REDUCTION,
                "progress event " + std::to_string(event));
  if (event == SAT_PROGRESS_CONFLICTS) {
    const uint64_t since_start = conflicts_now() - p.conflicts_at_solve_start;
    fuzz::require(p.interval != 0 && since_start % p.interval == 0,
                  "conflict progress off its interval");
  }
  fuzz::require(SAT_root_trail_n_get() <= SAT_trail_n_get() &&
                    SAT_learnts_max_get() != 0,
                "progress figures out of range");
  if (++p.calls < p.calls_before_stop)
    return 0;
  if (!p.interrupt_instead)
    return 1;
  SAT_interrupt();
  stops.interrupt_pending = true;
  return 0;
}

void stop_plan_step(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
  case 0:
    SAT_interrupt();
    stops.interrupt_pending = true;
    fuzz::trace("interrupt");
    break;
  case 1:
    SAT_interrupt_clear();
    stops.interrupt_pending = false;
    fuzz::trace("interrupt clear");
    break;
  case 2:
    stops.conflict_limit = in.ConsumeIntegralInRange<uint64_t>(0, 60);
    SAT_limit_conflicts_set(stops.conflict_limit);
    fuzz::trace("conflict limit ", stops.conflict_limit);
    break;
  case 3: {
    const uint64_t limit = in.ConsumeIntegralInRange<uint64_t>(0, 3000);
    SAT_limit_propagations_set(limit);
    stops.propagation_limit = limit != 0;
    fuzz::trace("propagation limit ", limit);
    break;
  }
  default:
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
      SAT_progress_set(nullptr, nullptr, 0);
      stops.progress_installed = false;
      fuzz::trace("progress off");
      break;
    }
    progress = progress_state{};
    progress.interval = in.ConsumeIntegralInRange<uint32_t>(0, 20);
    progress.calls_before_stop = in.ConsumeIntegralInRange<uint32_t>(1, 40);
    progress.interrupt_instead = in.ConsumeBool();
    SAT_progress_set(progress_report, &progress, progress.interval);
    stops.progress_installed = true;
    fuzz::trace("progress every ", progress.interval, ", stop after ",
                progress.calls_before_stop);
  }
}

// Stop conditions are looked at once per conflict, after learning from it:
// a solve without conflicts is never stopped, a pending request stops the
// first conflict, a conflict limit caps the conflicts of the solve, and a
// stopped solve leaves the root level and an undecided status.
void stopped_solve_check(int status, uint64_t conflicts,
                         const stop_plan &plan) {
  if (plan.interrupt_pending)
    fuzz::require(conflicts == 0 ||
                      (status == SAT_STATUS_UNDEF && conflicts == 1),
                  "a pending stop request was passed over");
  if (plan.conflict_limit != 0)
    fuzz::require(
        conflicts <= plan.conflict_limit &&
            (status == SAT_STATUS_UNDEF || conflicts < plan.conflict_limit),
        "the conflict limit was passed over");
  if (status != SAT_STATUS_UNDEF)
    return;
  fuzz::require(plan.interrupt_pending || plan.conflict_limit != 0 ||
                    plan.propagation_limit || plan.progress_installed,
                "a solve stopped that nothing asked to stop");
  fuzz::require(conflicts >= 1, "a solve without conflicts stopped");
  fuzz::require(SAT_level_get() == ROOT_LEVEL &&
                    SAT_status_get() == SAT_STATUS_UNDEF,
                "a stopped solve left the root level or its status");
}

SAT_var var_pick(FuzzedDataProvider &in) {
  return in.ConsumeIntegralInRange<SAT_var>(1, SAT_var_n_get());
}

void vars_create(FuzzedDataProvider &in) {
  const uint32_t room = VAR_N_MAX - SAT_var_n_get();
  if (room == 0)
    return;
  const uint32_t k = in.ConsumeIntegralInRange<uint32_t>(1, std::min(room, 4u));
  if (in.ConsumeBool()) {
    for (uint32_t i = 0; i < k; ++i)
      SAT_var_new();
  } else {
    SAT_var_new_id(SAT_var_n_get() + k);
  }
  fuzz::trace("variables: ", SAT_var_n_get());
}

void clause_submit(const fuzz::clause &c, bool lemma) {
  // A host's own malloc block, possibly of 0 bytes, as the interface takes.
  SAT_lit *const lits =
      static_cast<SAT_lit *>(std::malloc(c.size() * sizeof(SAT_lit)));
  for (size_t i = 0; i < c.size(); ++i)
    lits[i] = fuzz::lit_of(c[i]);
  const uint32_t n = static_cast<uint32_t>(c.size());
  fuzz::trace(lemma ? "lemma " : "clause ", fuzz::clause_text(c), " at level ",
              SAT_level_get());
  if (lemma)
    SAT_clause_new_lemma(n, lits);
  else
    SAT_clause_new(n, lits);
  given.clauses.push_back(c);
  if (lemma)
    given.lemmas.push_back(c);
}

// Any literals of existing variables: duplicates, complementary pairs and
// empty clauses come up by themselves.
void clause_add(FuzzedDataProvider &in, int length_max) {
  const int length = in.ConsumeIntegralInRange<int>(0, length_max);
  if (length > 0 && SAT_var_n_get() == 0)
    SAT_var_new();
  fuzz::clause c;
  for (int i = 0; i < length; ++i) {
    const int var = static_cast<int>(var_pick(in));
    c.push_back(in.ConsumeBool() ? var : -var);
  }
  clause_submit(c, in.ConsumeIntegralInRange<int>(0, 3) == 0);
}

// Random 3-clauses near the threshold from a few bytes: the cheap way for
// the fuzzer to reach formulas with enough conflicts to restart and reduce.
void clause_batch_add(FuzzedDataProvider &in) {
  uint64_t state = in.ConsumeIntegral<uint32_t>();
  const uint32_t target = in.ConsumeIntegralInRange<uint32_t>(3, VAR_N_MAX);
  SAT_var_new_id(std::max(SAT_var_n_get(), target));
  const uint32_t var_n = SAT_var_n_get();
  const uint32_t tenths = in.ConsumeIntegralInRange<uint32_t>(30, 55);
  const uint32_t count = var_n * tenths / 10;
  for (uint32_t i = 0; i < count; ++i) {
    fuzz::clause c;
    for (int t = 0; t < 3; ++t) {
      const uint64_t r = fuzz::splitmix64(state);
      const int var = static_cast<int>(r % var_n) + 1;
      c.push_back((r >> 32) & 1 ? var : -var);
    }
    clause_submit(c, false);
  }
}

// A few clauses in one SAT_clauses_new call, at whatever level the solver
// stands: it must add them exactly as one SAT_clause_new each, and so when
// they are stored, or their watches attached, in parts on several threads,
// as only long calls are.
void clauses_bulk_add(FuzzedDataProvider &in) {
  if (SAT_var_n_get() == 0)
    SAT_var_new();
  solver.bulk_parts_min = in.ConsumeBool() ? 0 : tovra::BULK_PARTS_MIN;
  solver.attach_parts_min = in.ConsumeBool() ? 0 : tovra::ATTACH_PARTS_MIN;
  const int clause_n = in.ConsumeIntegralInRange<int>(0, 6);
  std::vector<uint32_t> lit_n;
  std::vector<SAT_lit> lits;
  for (int k = 0; k < clause_n; ++k) {
    const int length = in.ConsumeIntegralInRange<int>(0, CLAUSE_LENGTH_MAX);
    fuzz::clause c;
    for (int i = 0; i < length; ++i) {
      const int var = static_cast<int>(var_pick(in));
      c.push_back(in.ConsumeBool() ? var : -var);
    }
    for (int x : c)
      lits.push_back(fuzz::lit_of(x));
    lit_n.push_back(static_cast<uint32_t>(c.size()));
    fuzz::trace("bulk clause ", fuzz::clause_text(c), " at level ",
                SAT_level_get());
    given.clauses.push_back(c);
  }
  SAT_clauses_new(static_cast<uint32_t>(clause_n), lit_n.data(), lits.data(),
                  nullptr);
}

// With variables blocked from decisions a SAT answer may leave some
// unassigned: only blocked ones, and no clause may be false or pending.
// This holds for a kept answer too: unblocking a variable that the answer
// left open must undo the SAT status.
void partial_model_check() {
  for (SAT_var v = 1; v <= SAT_var_n_get(); ++v)
    fuzz::require(SAT_var_value(v) != VAL_UNDEF || SAT_var_decide(v) == 0,
                  "SAT leaves a decidable variable unassigned");
  for (const fuzz::clause &c : given.clauses) {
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

void answer_check(int status, const char *where) {
  fuzz::require(status == SAT_status_get(), "returned status is not kept");
  if (status == SAT_STATUS_SAT) {
    if (SAT_trail_n_get() == SAT_var_n_get())
      fuzz::require_model(given.clauses, where);
    else
      partial_model_check();
  } else if (status == SAT_STATUS_UNSAT) {
    if (!given.unsat_confirmed)
      fuzz::require_unsat_confirmed(given.clauses, SAT_var_n_get(),
                                    ENUMERATION_VAR_N_MAX, where);
    given.unsat_confirmed = true;
  } else {
    fuzz::fail(std::string(where) + ": undecided answer");
  }
}

void solve() {
  const bool fresh = SAT_status_get() != SAT_STATUS_SAT;
  const stop_plan plan = stops;
  const uint64_t conflicts_before = conflicts_now();
  progress.conflicts_at_solve_start = conflicts_before;
  const int status = SAT_solve();
  const uint64_t conflicts = conflicts_now() - conflicts_before;
  fuzz::trace("solve: ", status, fresh ? "" : " (kept)", ", ", conflicts,
              " conflicts");
  stopped_solve_check(status, conflicts, plan);
  // Limits end with the solve; a request ends with a solve that stops.
  stops.conflict_limit = 0;
  stops.propagation_limit = false;
  if (status == SAT_STATUS_UNDEF) {
    stops.interrupt_pending = false;
    return;
  }
  answer_check(status, "SAT_solve");
}

// A restart can find UNSAT at the root, never a new SAT answer.
void restart() {
  SAT_restart();
  const int status = SAT_status_get();
  fuzz::trace("restart: status ", status);
  if (status != SAT_STATUS_UNDEF)
    answer_check(status, "SAT_restart");
}

// Blocking is allowed at the root only; the step either restarts first or
// does nothing.
void decide_flag_set(FuzzedDataProvider &in, bool block) {
  if (SAT_level_get() != ROOT_LEVEL) {
    if (!in.ConsumeBool())
      return;
    restart();
  }
  if (SAT_var_n_get() == 0)
    return;
  const SAT_var var = var_pick(in);
  fuzz::trace(block ? "block " : "unblock ", var);
  if (block)
    SAT_var_block_decide(var);
  else
    SAT_var_unblock_decide(var);
}

using literal_set = std::vector<bool>; // indexed by SAT_lit

bool clause_hit(const fuzz::clause &c, const literal_set &held) {
  for (int x : c)
    if (held[fuzz::lit_of(x)])
      return true;
  return false;
}

// Adds the literals that the lemma clauses force once every other literal
// of theirs is false under the set, as long as the model agrees.
void lemma_closure(const fuzz::formula &lemmas, literal_set &held) {
  for (bool grown = true; grown;) {
    grown = false;
    for (const fuzz::clause &c : lemmas) {
      if (clause_hit(c, held))
        continue;
      std::vector<int> open;
      for (int x : c)
        if (!held[fuzz::lit_of(-x)] &&
            std::find(open.begin(), open.end(), x) == open.end())
          open.push_back(x);
      if (open.size() == 1 && fuzz::lit_true_now(open[0])) {
        held[fuzz::lit_of(open[0])] = true;
        grown = true;
      }
    }
  }
}

fuzz::clause stored_clause(const SAT_clause &clause) {
  fuzz::clause c;
  for (uint32_t i = 0; i < clause.n; ++i)
    c.push_back(fuzz::dimacs_of(clause.lit()[i]));
  return c;
}

// The solver's claim, against its own table: every clause that is not
// learnt keeps a literal (or, with the lemma pass, one that the kept
// literals force through lemma clauses).
void reduced_model_covers_table(const std::vector<SAT_lit> &kept,
                                uint32_t flags) {
  literal_set held(2 * SAT_var_n_get() + 2, false);
  for (SAT_lit l : kept)
    held[l] = true;
  fuzz::formula table, lemmas;
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k))
      continue;
    const SAT_clause &clause = clause_get(k);
    if (clause.learnt)
      continue;
    table.push_back(stored_clause(clause));
    if (clause.lemma)
      lemmas.push_back(table.back());
  }
  if (flags & 1)
    lemma_closure(lemmas, held);
  for (const fuzz::clause &c : table)
    fuzz::require(clause_hit(c, held),
                  "reduced model misses stored clause " + fuzz::clause_text(c));
}

// The same claim against the clauses as given: a clause the solver did not
// store because the root satisfied it is covered by the root facts, which
// the formula implies; a tautology needs nothing.
void reduced_model_covers_input(const std::vector<SAT_lit> &kept,
                                uint32_t flags) {
  literal_set held(2 * SAT_var_n_get() + 2, false);
  for (SAT_lit l : kept)
    held[l] = true;
  for (SAT_var v = 1; v <= SAT_var_n_get(); ++v)
    if (SAT_var_level(v) == ROOT_LEVEL)
      held[2 * v + SAT_var_value(v)] = true;
  if (flags & 1)
    lemma_closure(given.lemmas, held);
  for (const fuzz::clause &c : given.clauses)
    fuzz::require(fuzz::tautological(c) || clause_hit(c, held),
                  "reduced model misses input clause " + fuzz::clause_text(c));
}

void reduced_model_check(const std::vector<SAT_lit> &order,
                         const std::vector<SAT_lit> &kept, uint32_t flags) {
  size_t j = 0;
  for (SAT_lit l : order) {
    if (j < kept.size() && kept[j] == l) {
      ++j;
      continue;
    }
    // The lemma pass drops implied literals whatever the other flag says.
    const SAT_clause_id reason = SAT_lit_reason(l);
    fuzz::require(!(flags & 2) || reason == CLAUSE_UNDEF ||
                      ((flags & 1) && clause_get(reason).lemma),
                  "decisions-only reduction drops an implied literal");
  }
  fuzz::require(j == kept.size(),
                "reduced model is not a subsequence of the order given");
  reduced_model_covers_table(kept, flags);
  reduced_model_covers_input(kept, flags);
}

// A host-supplied order is a permutation of the trail; otherwise the
// solver copies the trail into a null or an existing malloc block.
void model_reduce(FuzzedDataProvider &in) {
  if (SAT_status_get() != SAT_STATUS_SAT ||
      SAT_trail_n_get() != SAT_var_n_get())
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
  } else if (in.ConsumeBool()) {
    lits = static_cast<SAT_lit *>(std::malloc(3 * sizeof(SAT_lit)));
  }
  fuzz::trace("model reduce: flags ", flags, n == 0 ? ", trail" : ", order");
  SAT_model_reduce(&lits, &n, flags);
  fuzz::require(std::equal(trail.begin(), trail.end(), solver.stack_lit) &&
                    SAT_trail_n_get() == count &&
                    SAT_status_get() == SAT_STATUS_SAT,
                "model reduction changed the solver");
  const std::vector<SAT_lit> kept(lits, lits + n);
  std::free(lits);
  reduced_model_check(order, kept, flags);
}

void step(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
  case 0:
    vars_create(in);
    break;
  case 1:
  case 2:
  case 3:
    clause_add(in, CLAUSE_LENGTH_MAX);
    break;
  case 4:
    clause_add(in, 1);
    break;
  case 5:
    clause_batch_add(in);
    break;
  case 6:
  case 7:
    solve();
    break;
  case 8:
    restart();
    break;
  case 9:
    decide_flag_set(in, in.ConsumeBool());
    break;
  case 10:
    model_reduce(in);
    break;
  case 11:
    fuzz::trace("reset");
    SAT_reset();
    problem_forget();
    break;
  case 12:
    // A second release is harmless, and SAT_init over a live problem
    // releases it first.
    if (in.ConsumeBool()) {
      SAT_done();
      SAT_done();
    }
    fuzz::trace("init");
    SAT_init();
    problem_forget();
    break;
  case 13:
    stop_plan_step(in);
    break;
  case 14:
    clauses_bulk_add(in);
    break;
  default:
    solve();
    model_reduce(in);
    break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Every input starts from a freshly loaded module, so that the search
  // schedule carried between problems replays with the input.
  reset_to_load_state();
  problem_forget();
  stops = stop_plan{};
  progress = progress_state{};
  SAT_init();
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) {
    step(in);
    fuzz::require_consistent_structure();
  }
  reset_to_load_state();
  return 0;
}
