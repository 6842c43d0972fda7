// Oracles the fuzz targets share. They judge the solver by the clauses the
// target gave it, never by what the solver stored, and read nothing of the
// solver but variable values. A broken answer ends the run with abort(), the
// signal libFuzzer records as a crash with its input.
#ifndef TOVRA_FUZZ_FORMULA_CHECK_H
#define TOVRA_FUZZ_FORMULA_CHECK_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "brute_force.h"
#include "sat.h"
#include "structure_check.h"

namespace fuzz {

// A clause as the target stated it: DIMACS literals, duplicates and
// complementary pairs included.
using clause = std::vector<int>;
using formula = std::vector<clause>;

// The next number of a splitmix64 stream: the targets' generators expand a
// few input bytes into a formula, the same on every platform.
inline uint64_t splitmix64(uint64_t &state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

[[noreturn]] inline void fail(const std::string &what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// TOVRA_FUZZ_TRACE=1 in the environment prints each step of a target, to
// read what a reproducer does.
inline bool tracing() {
  static const bool on = std::getenv("TOVRA_FUZZ_TRACE") != nullptr;
  return on;
}

template <typename... Parts> void trace(const Parts &...parts) {
  if (!tracing())
    return;
  std::ostringstream out;
  (out << ... << parts);
  std::fprintf(stderr, "%s\n", out.str().c_str());
}

inline void require(bool holds, const std::string &what) {
  if (!holds)
    fail(what);
}

inline void require_consistent_structure() {
  const std::string fault = structure_fault();
  if (!fault.empty())
    fail("structure: " + fault);
}

inline SAT_lit lit_of(int dimacs) {
  return dimacs > 0 ? 2u * static_cast<SAT_lit>(dimacs) + 1u
                    : 2u * static_cast<SAT_lit>(-dimacs);
}

inline int dimacs_of(SAT_lit lit) {
  const int var = static_cast<int>(lit >> 1);
  return (lit & 1u) ? var : -var;
}

inline bool lit_true_now(int x) {
  return SAT_var_value(static_cast<SAT_var>(x > 0 ? x : -x)) ==
         (x > 0 ? VAL_TRUE : VAL_FALSE);
}

inline bool tautological(const clause &c) {
  for (int x : c)
    for (int y : c)
      if (x == -y)
        return true;
  return false;
}

inline std::string clause_text(const clause &c) {
  std::string out = "{";
  for (int x : c)
    out += " " + std::to_string(x);
  return out + " }";
}

// Every clause has a true literal under the solver's current values.
inline void require_model(const formula &f, const char *where) {
  for (size_t i = 0; i < f.size(); ++i) {
    bool satisfied = false;
    for (int x : f[i])
      satisfied = satisfied || lit_true_now(x);
    require(satisfied, std::string(where) + ": clause " + std::to_string(i) +
                           " " + clause_text(f[i]) + " is false in the model");
  }
}

// Enumeration, for at most 20 variables.
inline bool brute_force_satisfiable(const formula &f, uint32_t var_n) {
  if (var_n > 20)
    fail("brute force asked for more than 20 variables");
  return satisfiable_by_enumeration(f, var_n);
}

// An UNSAT answer on few enough variables is confirmed by enumeration.
inline void require_unsat_confirmed(const formula &f, uint32_t var_n,
                                    uint32_t enumeration_limit,
                                    const char *where) {
  if (var_n <= enumeration_limit)
    require(!brute_force_satisfiable(f, var_n),
            std::string(where) + ": UNSAT but enumeration finds a model");
}

} // namespace fuzz

#endif
