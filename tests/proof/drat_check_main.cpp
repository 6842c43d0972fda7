// drat_check [--backward] CNF PROOF: exit 0 when the proof (DRAT text or
// binary) refutes the formula, 1 when it does not, 2 when a file cannot be
// read or parsed. A test tool: the verdict goes to standard output as an
// "s" line. --backward checks only the steps the refutation uses, which is
// faster on long proofs and accepts proofs whose unused steps do not
// follow; without it every step is checked.
#include <cstdio>
#include <cstring>
#include <string>

#include "drat_check.h"

namespace {

bool load(const char *path, std::string &bytes) {
  if (drat::file_read(path, bytes))
    return true;
  std::fprintf(stderr, "drat_check: cannot read %s\n", path);
  return false;
}

} // namespace

int main(int argc, char **argv) {
  const bool backward = argc == 4 && std::strcmp(argv[1], "--backward") == 0;
  if (argc != 3 && !backward) {
    std::fprintf(stderr, "usage: drat_check [--backward] CNF PROOF\n");
    return 2;
  }
  if (backward)
    ++argv;
  std::string cnf_bytes, proof_bytes, error;
  if (!load(argv[1], cnf_bytes) || !load(argv[2], proof_bytes))
    return 2;
  std::vector<drat::clause> cnf;
  std::vector<drat::step> proof;
  if (!drat::cnf_parse(cnf_bytes, cnf, error)) {
    std::fprintf(stderr, "drat_check: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  if (!drat::proof_parse(proof_bytes, proof, error)) {
    std::fprintf(stderr, "drat_check: %s: %s\n", argv[2], error.c_str());
    return 2;
  }
  const drat::verdict v =
      backward ? drat::check_backward(cnf, proof) : drat::check(cnf, proof);
  if (v.valid) {
    std::printf("s VERIFIED\n");
    return 0;
  }
  std::printf("c %s\ns NOT VERIFIED\n", v.message.c_str());
  return 1;
}
