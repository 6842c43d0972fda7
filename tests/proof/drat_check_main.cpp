// drat_check CNF PROOF: exit 0 when the proof (DRAT text or binary) refutes
// the formula, 1 when it does not, 2 when a file cannot be read or parsed.
// A test tool: the verdict goes to standard output as an "s" line.
#include <cstdio>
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: drat_check CNF PROOF\n");
    return 2;
  }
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
  const drat::verdict v = drat::check(cnf, proof);
  if (v.valid) {
    std::printf("s VERIFIED\n");
    return 0;
  }
  std::printf("c %s\ns NOT VERIFIED\n", v.message.c_str());
  return 1;
}
