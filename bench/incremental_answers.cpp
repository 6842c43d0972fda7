// Answers an incremental CNF (a "p inccnf" header, clause lines, and "a L1
// ... Lk 0" lines, each a solve under those assumptions with every clause
// read so far) through the library, for scripts/assumption_differential.py:
// per solve "s SATISFIABLE" and "v" with the whole model, or "s
// UNSATISFIABLE" and "f" with the failed set in the order the library
// gives it, then "c formula unsatisfiable" when the status is UNSAT for
// good. It checks nothing itself: the script judges the answers.
//
//   incremental_answers [FILE]     (standard input without FILE)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sat.h"

namespace {

SAT_lit lit_of(long dimacs) {
  return dimacs > 0 ? 2u * static_cast<SAT_lit>(dimacs) + 1u
                    : 2u * static_cast<SAT_lit>(-dimacs);
}

long dimacs_of(SAT_lit lit) {
  const long var = static_cast<long>(lit >> 1);
  return (lit & 1u) ? var : -var;
}

[[noreturn]] void input_error(const char *what) {
  std::fprintf(stderr, "incremental_answers: %s\n", what);
  std::exit(1);
}

void vars_reach(long literal) {
  const long var = literal > 0 ? literal : -literal;
  if (var > static_cast<long>(SAT_VAR_MAX))
    input_error("variable out of range");
  SAT_var_new_id(static_cast<SAT_var>(var));
}

void clause_add(const std::vector<long> &literals) {
  SAT_lit *const lits = static_cast<SAT_lit *>(
      std::malloc(literals.size() * sizeof(SAT_lit) + 1));
  for (size_t i = 0; i < literals.size(); ++i)
    lits[i] = lit_of(literals[i]);
  SAT_clause_new(static_cast<uint32_t>(literals.size()), lits);
}

void model_print() {
  std::printf("s SATISFIABLE\nv");
  for (SAT_var v = 1; v <= SAT_var_n_get(); ++v)
    std::printf(" %ld", SAT_var_value(v) == VAL_TRUE ? static_cast<long>(v)
                                                     : -static_cast<long>(v));
  std::printf(" 0\n");
}

void failed_print() {
  std::printf("s UNSATISFIABLE\nf");
  const SAT_lit *const failed = SAT_failed_get();
  for (uint32_t i = 0; i < SAT_failed_n_get(); ++i)
    std::printf(" %ld", dimacs_of(failed[i]));
  std::printf(" 0\n");
  if (SAT_status_get() == SAT_STATUS_UNSAT)
    std::printf("c formula unsatisfiable\n");
}

void solve_under(const std::vector<long> &assumptions) {
  for (long a : assumptions)
    SAT_assume(lit_of(a));
  const int status = SAT_solve();
  if (status == SAT_STATUS_SAT)
    model_print();
  else if (status == SAT_STATUS_UNSAT)
    failed_print();
  else
    std::printf("s UNKNOWN\n");
}

void skip_line(std::FILE *in) {
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
  }
}

// Clause and assumption lines, each ended by 0; comments and the header are
// skipped.
void answer_all(std::FILE *in) {
  std::vector<long> literals;
  bool assumptions = false;
  for (;;) {
    int c = std::fgetc(in);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r')
      c = std::fgetc(in);
    if (c == EOF)
      break;
    if (literals.empty() && !assumptions && (c == 'c' || c == 'p')) {
      skip_line(in);
      continue;
    }
    if (literals.empty() && !assumptions && c == 'a') {
      assumptions = true;
      continue;
    }
    std::ungetc(c, in);
    long literal = 0;
    if (std::fscanf(in, "%ld", &literal) != 1)
      input_error("not a literal");
    if (literal != 0) {
      vars_reach(literal);
      literals.push_back(literal);
      continue;
    }
    if (assumptions)
      solve_under(literals);
    else
      clause_add(literals);
    literals.clear();
    assumptions = false;
  }
  if (!literals.empty() || assumptions)
    input_error("last line is not terminated by 0");
}

} // namespace

int main(int argc, char **argv) {
  std::FILE *const in = argc > 1 ? std::fopen(argv[1], "r") : stdin;
  if (in == nullptr)
    input_error("cannot open the input");
  SAT_init();
  answer_all(in);
  SAT_done();
  return 0;
}
