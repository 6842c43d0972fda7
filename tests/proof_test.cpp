// The proof sink, checked by an independent forward checker: every UNSAT
// answer must come with a proof that the checker accepts against the
// clauses the test gave, and the checker itself must reject proofs with
// planted faults, or its acceptance would mean nothing.
#include <algorithm>

#include "drat_check.h"
#include "oracle.h"

namespace {

class proof : public loaded_module {};
// The tests that every search profile must pass.
class proof_profiled : public profiled_module {};

// The sink: each step in DIMACS literals, appended to a vector.
void record_step(void *data, int deleted, uint32_t n, const SAT_lit *lits) {
  drat::step s{deleted != 0, {}};
  for (uint32_t i = 0; i < n; ++i)
    s.lits.push_back(dimacs_of(lits[i]));
  static_cast<std::vector<drat::step> *>(data)->push_back(s);
}

std::vector<drat::clause> as_checker_cnf(const clause_list &cnf) {
  return std::vector<drat::clause>(cnf.begin(), cnf.end());
}

// A fresh module holding cnf with the sink on log.
void load(const clause_list &cnf, std::vector<drat::step> &log) {
  reset_to_profile_load();
  SAT_proof_set(record_step, &log);
  SAT_init();
  SAT_var_new_id(static_cast<SAT_var>(max_var(cnf)));
  add_clauses(cnf);
}

::testing::AssertionResult refutes(const clause_list &cnf,
                                   const std::vector<drat::step> &log) {
  const drat::verdict v = drat::check(as_checker_cnf(cnf), log);
  if (!v.valid)
    return ::testing::AssertionFailure() << v.message;
  // The backward check accepts at least what the forward check accepts.
  const drat::verdict back = drat::check_backward(as_checker_cnf(cnf), log);
  if (!back.valid)
    return ::testing::AssertionFailure() << "backward: " << back.message;
  return ::testing::AssertionSuccess();
}

// Seeded: one-shot solves, solves stopped by conflict limits and resumed,
// and problems that grow between solves, so that learning, reduction,
// simplification, stops and clause addition all write into the proofs.
TEST_P(proof_profiled,
       every_unsat_answer_on_random_formulas_has_a_valid_proof) {
  const char *const text = std::getenv("TOVRA_RANDOM_SEED");
  const uint64_t seed =
      text != nullptr ? std::strtoull(text, nullptr, 0) : 0x9D0F;
  int unsat = 0;
  uint64_t deletions = 0;
  for (uint64_t i = 0; i < 400; ++i) {
    random_stream rng(seed + i);
    const int var_n = rng.between(20, 60);
    clause_list cnf;
    for (int c = 0; c < var_n * 5; ++c)
      cnf.push_back(random_clause(rng, var_n, 3));
    SCOPED_TRACE(::testing::Message() << "seed " << seed + i);
    std::vector<drat::step> log;
    const int mode = static_cast<int>(i % 3);
    const size_t chunk = mode == 2 ? cnf.size() / 4 : cnf.size();
    load(clause_list(cnf.begin(), cnf.begin() + chunk), log);
    size_t given = chunk;
    int status = SAT_STATUS_UNDEF;
    for (;;) {
      if (mode == 1)
        SAT_limit_conflicts_set(static_cast<uint64_t>(rng.between(1, 30)));
      status = SAT_solve();
      if (status == SAT_STATUS_UNDEF)
        continue;
      if (status == SAT_STATUS_UNSAT || given == cnf.size())
        break;
      const size_t more = std::min(cnf.size(), given + chunk);
      for (; given < more; ++given)
        add_clause(cnf[given]);
    }
    const clause_list stated(cnf.begin(), cnf.begin() + given);
    for (const drat::step &s : log)
      deletions += s.deleted;
    if (status == SAT_STATUS_SAT) {
      EXPECT_TRUE(model_satisfies(stated));
      const drat::verdict v = drat::check(as_checker_cnf(stated), log);
      EXPECT_TRUE(v.steps_ok) << v.message;
    } else {
      ++unsat;
      EXPECT_TRUE(refutes(stated, log));
      EXPECT_TRUE(log.back().lits.empty() && !log.back().deleted);
    }
    if (HasFailure())
      return;
  }
  EXPECT_GT(unsat, 300);
  // The modern profile reduces after thousands of conflicts only; its
  // deletions there come from root simplification.
  EXPECT_GT(deletions, default_profile() ? 1000u : 100u);
}

TEST_F(proof, unsat_reached_by_adding_clauses_ends_with_the_empty_clause) {
  struct unsat_case {
    const char *what;
    clause_list before_solve; // given, then solved (if satisfiable)
    clause_list after_solve;  // given after that solve, then solved
  };
  const unsat_case cases[] = {
      {"the empty clause given", {{1, 2}, {}}, {}},
      {"a unit and its negation", {{1}, {-1}}, {}},
      {"a clause false at the root", {{1}, {2}, {-1, -2}}, {}},
      {"a unit given last, in conflict at the first propagation",
       {{1, 2}, {1, -2}, {-1}},
       {}},
      {"units after a model falsify a stored clause", {{1, 2}}, {{-1}, {-2}}},
      {"a clause after a model conflicts above the root",
       {{1, 2, 3}, {-1, 2}},
       {{-2, 3}, {-3}}},
  };
  for (const unsat_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<drat::step> log;
    load(c.before_solve, log);
    SAT_solve();
    for (const auto &clause : c.after_solve)
      add_clause(clause);
    EXPECT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
    clause_list all = c.before_solve;
    all.insert(all.end(), c.after_solve.begin(), c.after_solve.end());
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().lits.empty() && !log.back().deleted);
    EXPECT_TRUE(refutes(all, log));
  }
}

TEST_F(proof, root_simplification_adds_the_shortened_form_before_deleting) {
  std::vector<drat::step> log;
  // The unit comes last, so the two longer clauses are stored whole and
  // only the first simplification at the root changes them.
  load({{-1, 2, 3}, {1, 4}, {2, -3}, {1}}, log);
  ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
  const std::vector<drat::step> expected = {
      {false, {2, 3}}, {true, {-1, 2, 3}}, {true, {1, 4}}};
  ASSERT_GE(log.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "step " << i);
    EXPECT_EQ(log[i].deleted, expected[i].deleted);
    drat::clause got = log[i].lits;
    drat::clause want = expected[i].lits;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
  // Removing the sink ends the stream.
  SAT_proof_set(nullptr, nullptr);
  const size_t steps = log.size();
  add_clause({-2, -4});
  SAT_solve();
  EXPECT_EQ(log.size(), steps);
}

// The quick UNSAT instances shipped with the benchmarks, in both proof
// forms; the sink must not change the search either.
TEST_P(proof_profiled,
       proofs_of_the_quick_unsat_benchmarks_check_in_both_forms) {
  const char *const names[] = {"hole6",       "aim-50-1_6-no-2", "uuf50-0317",
                               "dubois50",    "pret150_75",      "bf1355-638",
                               "ssa2670-141", "qg4-08"};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    std::string bytes, error;
    ASSERT_TRUE(drat::file_read(std::string(TOVRA_SOURCE_DIR) +
                                    "/bench/instances/" + name + ".cnf.gz",
                                bytes));
    std::vector<drat::clause> cnf;
    ASSERT_TRUE(drat::cnf_parse(bytes, cnf, error)) << error;
    const clause_list formula(cnf.begin(), cnf.end());

    reset_to_profile_load();
    SAT_init();
    SAT_var_new_id(static_cast<SAT_var>(max_var(formula)));
    add_clauses(formula);
    ASSERT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
    const solver_stats plain = *SAT_stats_get();

    std::vector<drat::step> log;
    load(formula, log);
    ASSERT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
#define X(counter, what) EXPECT_EQ(SAT_stats_get()->counter, plain.counter);
    SOLVER_COUNTERS(X)
#undef X
    EXPECT_TRUE(refutes(formula, log));
    std::vector<drat::step> reread;
    ASSERT_TRUE(drat::proof_parse(drat::proof_binary(log), reread, error))
        << error;
    EXPECT_TRUE(refutes(formula, reread));
  }
}

TEST_F(proof, the_checker_rejects_proofs_with_planted_faults) {
  const clause_list hole = pigeonhole(6, 5);
  std::vector<drat::step> log;
  load(hole, log);
  ASSERT_EQ(SAT_solve(), SAT_STATUS_UNSAT);
  ASSERT_TRUE(refutes(hole, log));
  ASSERT_GT(log.size(), 10u);

  using edit = void (*)(std::vector<drat::step> &);
  struct fault {
    const char *what;
    edit plant;
  };
  const fault faults[] = {
      {"the empty clause left out",
       [](std::vector<drat::step> &p) { p.pop_back(); }},
      {"the empty clause moved to the front",
       [](std::vector<drat::step> &p) {
         p.insert(p.begin(), p.back());
         p.pop_back();
       }},
      {"a unit that propagation does not give, first",
       [](std::vector<drat::step> &p) {
         p.insert(p.begin(), drat::step{false, {-1}});
       }},
      {"an input clause deleted first",
       [](std::vector<drat::step> &p) {
         p.insert(p.begin(), drat::step{true, {1, 2, 3, 4, 5}});
       }},
      {"a deletion of a clause that is not there",
       [](std::vector<drat::step> &p) {
         p.insert(p.begin() + 3, drat::step{true, {1, 999}});
       }},
      {"every learnt clause deleted once added",
       [](std::vector<drat::step> &p) {
         std::vector<drat::step> out;
         for (const drat::step &s : p) {
           out.push_back(s);
           if (!s.deleted && !s.lits.empty())
             out.push_back(drat::step{true, s.lits});
         }
         p.swap(out);
       }},
  };
  for (const fault &f : faults) {
    SCOPED_TRACE(f.what);
    std::vector<drat::step> corrupted = log;
    f.plant(corrupted);
    const drat::verdict v = drat::check(as_checker_cnf(hole), corrupted);
    EXPECT_FALSE(v.valid);
    EXPECT_FALSE(v.message.empty());
    const drat::verdict back =
        drat::check_backward(as_checker_cnf(hole), corrupted);
    EXPECT_FALSE(back.valid);
    EXPECT_EQ(back.message, v.message);
  }

  // Malformed binary proofs are refused by the reader.
  const std::string binary = drat::proof_binary(log);
  const struct {
    const char *what;
    std::string bytes;
  } malformed[] = {
      {"cut inside a literal", binary.substr(0, 2) + "\x83"},
      {"cut before the terminating 0", binary.substr(0, 2)},
      {"an unknown step byte", "x\x02" + std::string(1, '\0')},
  };
  for (const auto &m : malformed) {
    SCOPED_TRACE(m.what);
    std::vector<drat::step> parsed;
    std::string error;
    EXPECT_FALSE(drat::proof_parse(m.bytes, parsed, error));
    EXPECT_FALSE(error.empty());
  }
}

// Deletions find clauses by their literal sets, whatever the order and
// repetitions, one copy per deletion; the clause store compacts itself
// after many deletions, and must go on finding what is left.
TEST_F(proof, the_checker_deletes_exactly_the_clauses_named) {
  const std::vector<drat::clause> four = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
  // Adds and deletes enough three-literal clauses to make the store
  // compact itself, around the steps given.
  const auto churn = [](std::vector<drat::step> tail) {
    std::vector<drat::step> p;
    for (int v = 3; v < 15003; ++v) {
      p.push_back(drat::step{false, {1, 2, v}});
      p.push_back(drat::step{true, {v, 2, 1}});
    }
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
  };
  const drat::step unit1{false, {1}}, empty{false, {}};
  const struct {
    const char *what;
    std::vector<drat::step> proof;
    bool valid;
  } cases[] = {
      {"a deletion in another order, a literal repeated",
       {{false, {1, 2, 3}}, {true, {3, 2, 1, 2}}, unit1, empty},
       true},
      {"a clause needed for the empty clause deleted in another order",
       {unit1, {true, {-2, -1}}, empty},
       false},
      {"a deletion of a clause of the same size that is not there",
       {{false, {1, 2, 3}}, {true, {1, 2, 4}}, unit1, empty},
       false},
      {"a clause added twice deleted twice",
       {{false, {1, -3}},
        {false, {-3, 1}},
        {true, {1, -3}},
        {true, {1, -3}},
        unit1,
        empty},
       true},
      {"a clause added twice deleted three times",
       {{false, {1, -3}},
        {false, {-3, 1}},
        {true, {1, -3}},
        {true, {1, -3}},
        {true, {1, -3}},
        unit1,
        empty},
       false},
      {"the unit that the empty clause needs, deleted",
       {unit1, {true, {1}}, {true, {1, 2}}, empty},
       false},
      {"a refutation after the store compacted", churn({unit1, empty}), true},
      {"a needed clause deleted after the store compacted",
       churn({unit1, {true, {-1, -2}}, empty}), false},
      {"a churned clause deleted again after the store compacted",
       churn({{true, {1, 2, 3}}, unit1, empty}), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const drat::verdict v = drat::check(four, c.proof);
    EXPECT_EQ(v.valid, c.valid) << v.message;
  }
}

// The backward check checks what the refutation uses, every clause it
// uses, and gives the forward check's verdict on what it rejects.
TEST_F(proof, the_backward_check_checks_what_the_refutation_uses) {
  const std::vector<drat::clause> four = {{1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
  // Satisfiable, as 3 rescues the last clause; -3 refutes it.
  const std::vector<drat::clause> weak = {
      {1, 2}, {1, -2}, {-1, 2}, {-1, -2, 3}};
  std::vector<drat::clause> weaker = weak;
  weaker.push_back({-4});
  const drat::step empty{false, {}};
  const struct {
    const char *what;
    const std::vector<drat::clause> &cnf;
    std::vector<drat::step> proof;
    bool forward, backward;
  } cases[] = {
      {"a unit, a clause it needs deleted and restored",
       four,
       {{false, {1}}, {true, {1, 2}}, empty},
       true,
       true},
      {"a unit that does not follow and is used",
       weak,
       {{false, {-3}}, {false, {1}}, empty},
       false,
       false},
      {"a clause that does not follow, never used",
       four,
       {{false, {3}}, {false, {1}}, empty},
       false,
       true},
      {"a clause that does not follow, used through a unit it gives",
       weaker,
       {{false, {-3, 4}}, {false, {1}}, empty},
       false,
       false},
      {"the two clauses the empty clause needs, deleted",
       four,
       {{true, {1, -2}}, {true, {-1, -2}}, empty},
       false,
       false},
      {"the unit that the empty clause needs, deleted",
       four,
       {{false, {1}}, {true, {1}}, {true, {1, 2}}, empty},
       false,
       false},
      {"a reason of the top level retracted on the way back",
       four,
       {{false, {1}},
        {false, {2}},
        {true, {1}},
        {true, {-1, 2}},
        {false, {1}},
        empty},
       true,
       true},
      {"no empty clause", four, {{false, {1}}}, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const drat::verdict v = drat::check(c.cnf, c.proof);
    const drat::verdict back = drat::check_backward(c.cnf, c.proof);
    EXPECT_EQ(v.valid, c.forward) << v.message;
    EXPECT_EQ(back.valid, c.backward) << back.message;
    if (!back.valid) {
      EXPECT_EQ(back.message, v.message);
    }
  }
}

// The solver's proofs against formulas that lost a clause, and with a
// literal struck from one of their clauses: the backward check agrees with
// the forward check wherever that one accepts or both reject, and what only
// it accepts must be unsatisfiable.
TEST_F(proof, the_backward_check_accepts_only_refutations) {
  int only_backward = 0, rejected = 0;
  for (uint64_t seed = 0; seed < 60; ++seed) {
    random_stream rng(0xB4C0 + seed);
    const int var_n = rng.between(10, 16);
    clause_list cnf;
    for (int c = 0; c < var_n * 6; ++c)
      cnf.push_back(random_clause(rng, var_n, 3));
    std::vector<drat::step> log;
    load(cnf, log);
    if (SAT_solve() != SAT_STATUS_UNSAT)
      continue;
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const auto compare = [&](const clause_list &f,
                             const std::vector<drat::step> &p) {
      const drat::verdict v = drat::check(as_checker_cnf(f), p);
      const drat::verdict back = drat::check_backward(as_checker_cnf(f), p);
      if (v.valid) {
        EXPECT_TRUE(back.valid) << back.message;
      } else if (back.valid) {
        ++only_backward;
        EXPECT_FALSE(brute_force_satisfiable(f, var_n));
      } else {
        ++rejected;
        EXPECT_EQ(back.message, v.message);
      }
    };
    for (size_t k = 0; k < 12; ++k) {
      clause_list fewer = cnf;
      fewer.erase(fewer.begin() + rng.below(static_cast<int>(cnf.size())));
      compare(fewer, log);
    }
    for (int k = 0; k < 12; ++k) {
      std::vector<drat::step> struck = log;
      drat::step &s = struck[rng.below(static_cast<int>(struck.size()))];
      if (s.deleted || s.lits.size() < 2)
        continue;
      s.lits.erase(s.lits.begin() + rng.below(static_cast<int>(s.lits.size())));
      compare(cnf, struck);
    }
    if (HasFailure())
      return;
  }
  EXPECT_GT(only_backward, 0);
  EXPECT_GT(rejected, 0);
}

INSTANTIATE_TEST_SUITE_P(profiles, proof_profiled, SEARCH_PROFILES);

} // namespace
