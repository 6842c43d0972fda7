// A small forward checker of clausal proofs, for the tests only. It shares
// no code with the solver: it keeps its own clause database with two
// watched literals per clause and a persistent top-level assignment, and
// checks every added clause by reverse unit propagation (RUP), applies every
// deletion, and accepts a proof when it derives the empty clause. RAT
// additions are not checked: the solver's proofs need none, so a clause
// that is not RUP is a fault.
//
// Literals are DIMACS integers throughout. Proofs are read in DRAT text
// ("1 -2 0", "d 1 -2 0") or binary form ('a' or 'd', then variable-length
// literals 2 * var + negative, then 0); a NUL byte or a leading 'a' tells the
// binary form. Files may be gzip-compressed.
#ifndef TOVRA_TESTS_DRAT_CHECK_H
#define TOVRA_TESTS_DRAT_CHECK_H

#include <string>
#include <vector>

namespace drat {

using clause = std::vector<int>;

struct step {
  bool deleted;
  clause lits;
};

// The answer of a check. valid: every step checked and the empty clause
// derived. A proof whose steps all check but that never derives the empty
// clause has steps_ok set and valid clear: the proof of a satisfiable
// formula looks like that.
struct verdict {
  bool valid = false;
  bool steps_ok = false;
  std::string message; // why not, naming the step (counted from 1)
};

verdict check(const std::vector<clause> &cnf, const std::vector<step> &proof);
// The same question answered from the empty clause backwards: only the
// added clauses that the refutation uses are checked, so that a proof whose
// unused steps do not follow is still accepted (valid and steps_ok set).
// Otherwise its verdict is check's: a proof it does not accept goes through
// check for the message.
verdict check_backward(const std::vector<clause> &cnf,
                       const std::vector<step> &proof);

// Readers: false with a message on malformed input.
bool cnf_parse(const std::string &text, std::vector<clause> &cnf,
               std::string &error);
bool proof_parse(const std::string &bytes, std::vector<step> &proof,
                 std::string &error);
// The whole file, gunzipped when compressed; false when it cannot be read.
bool file_read(const std::string &path, std::string &bytes);

// The binary form of a proof, for tests that check both forms.
std::string proof_binary(const std::vector<step> &proof);

} // namespace drat

#endif
