// Screens the modern profile's preprocessing on one DIMACS file: solves it
// with elimination on or off, checks a model against every clause, and
// prints one line of figures (answer, seconds, preprocessing seconds, the
// share of variables eliminated, clauses subsumed and strengthened).
//
//   build/release/bench/elim_screen FILE.cnf[.gz] on|off
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drat_check.h"
#include "modern/modern.h"
#include "stats.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// Maps variable v to 2v + 1 when positive and 2v when negative, so 3 becomes 7 and -3 becomes 6.
// The minus sign is removed before the cast, which keeps the unsigned arithmetic from wrapping.
SAT_lit lit_of(int dimacs) {
  return dimacs > 0 ? 2u * static_cast<SAT_lit>(dimacs) + 1u
                    : 2u * static_cast<SAT_lit>(-dimacs);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: elim_screen FILE on|off\n");
    return 2;
  }
  std::string bytes, error;
  std::vector<drat::clause> cnf;
  if (!drat::file_read(argv[1], bytes) || !drat::cnf_parse(bytes, cnf, error)) {
    std::fprintf(stderr, "cannot read %s %s\n", argv[1], error.c_str());
    return 2;
  }
  SAT_init();
  // The clauses go over in one batch: lit_n holds their lengths and lits their literals end to
  // end. Clauses (1 -2) and (3) give lengths 2, 1 and literals 3, 4, 7.
  std::vector<uint32_t> lit_n;
  std::vector<SAT_lit> lits;
  SAT_var var_max = 0;
  for (const drat::clause &c : cnf) {
    lit_n.push_back(static_cast<uint32_t>(c.size()));
    for (int l : c) {
      lits.push_back(lit_of(l));
      const SAT_var v = static_cast<SAT_var>(l > 0 ? l : -l);
      var_max = v > var_max ? v : var_max;
    }
  }
  // Sized by the largest variable that occurs in a clause, which is also the base of the
  // percentage printed below.
  SAT_var_new_id(var_max);
  SAT_clauses_new(static_cast<uint32_t>(cnf.size()), lit_n.data(), lits.data(),
                  nullptr);
  SAT_profile_set("modern");
  // Any word other than "on" switches elimination off.
  tovra::modern_state_get().elim.enabled = std::strcmp(argv[2], "on") == 0;
  const auto start = std::chrono::steady_clock::now();
  // With a limit of one conflict the first call stops soon after preprocessing, so pre also holds
  // the little search done until then. If that call already decides the formula, the second is
  // skipped and both times nearly agree.
  SAT_limit_conflicts_set(1);
  int answer = SAT_solve();
  const double pre = seconds_since(start);
  if (answer == SAT_STATUS_UNDEF)
    answer = SAT_solve();
  const double total = seconds_since(start);
  if (answer == SAT_STATUS_SAT)
    for (const drat::clause &c : cnf) {
      // Tested against the parsed clauses, so the values given to eliminated variables count too.
      // An empty clause has no true literal and fails.
      bool satisfied = false;
      for (int l : c)
        satisfied = satisfied || SAT_lit_true(lit_of(l));
      if (!satisfied) {
        std::printf("MODEL FAILS A CLAUSE\n");
        return 1;
      }
    }
  const tovra::elim_state &e = tovra::modern_state_get().elim;
  std::printf(
      "%s answer=%d seconds=%.2f pre=%.3f vars=%u eliminated=%.1f%% "
      "subsumed=%llu strengthened=%llu resolvents=%llu steps=%llu "
      "conflicts=%llu\n",
      argv[2], answer, total, pre, var_max,
      var_max ? 100.0 * static_cast<double>(e.eliminated_total) / var_max : 0.0,
      static_cast<unsigned long long>(e.subsumed_n),
      static_cast<unsigned long long>(e.strengthened_n),
      static_cast<unsigned long long>(e.resolvents_n),
      static_cast<unsigned long long>(e.steps_total),
      static_cast<unsigned long long>(SAT_stats_get()->conflicts));
  SAT_done();
  return 0;
}
