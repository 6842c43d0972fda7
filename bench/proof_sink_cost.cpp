// proof_sink_cost FILE...: for each formula, the solve time without a proof
// sink and with one that encodes binary DRAT into memory (what a buffered
// file writer costs, without the disk), alternating three times; prints the
// fastest of each, the overhead and the proof size. A benchmark aid, not a
// test: the figures are for reports.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "checker.h"
#include "drat_check.h"

namespace {

struct sink {
  std::string bytes;
  uint64_t steps = 0;
};

void encode(void *data, int deleted, uint32_t n, const SAT_lit *lits) {
  sink &s = *static_cast<sink *>(data);
  s.bytes.push_back(deleted ? 'd' : 'a');
  for (uint32_t i = 0; i < n; ++i) {
    // The solver's encoding 2v + 1 (positive), 2v (negative) becomes the
    // binary form's 2v (positive), 2v + 1 (negative).
    uint32_t code = lits[i] ^ 1u;
    while (code > 0x7Fu) {
      s.bytes.push_back(static_cast<char>((code & 0x7Fu) | 0x80u));
      code >>= 7;
    }
    s.bytes.push_back(static_cast<char>(code));
  }
  s.bytes.push_back('\0');
  ++s.steps;
}

double solve_seconds(const std::vector<drat::clause> &cnf, sink *proof,
                     int &status) {
  reset_to_load_state();
  if (proof != nullptr)
    SAT_proof_set(encode, proof);
  SAT_init();
  for (const drat::clause &c : cnf) {
    SAT_lit *const lits = static_cast<SAT_lit *>(
        std::malloc((c.empty() ? 1 : c.size()) * sizeof(SAT_lit)));
    for (size_t i = 0; i < c.size(); ++i) {
      const int v = c[i] < 0 ? -c[i] : c[i];
      SAT_var_new_id(static_cast<SAT_var>(v));
      lits[i] = 2u * static_cast<SAT_lit>(v) + (c[i] > 0 ? 1u : 0u);
    }
    SAT_clause_new(static_cast<uint32_t>(c.size()), lits);
  }
  const auto start = std::chrono::steady_clock::now();
  status = SAT_solve();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main(int argc, char **argv) {
  std::printf("%-28s %9s %9s %8s %12s %10s\n", "instance", "plain_s", "proof_s",
              "overhead", "proof_bytes", "steps");
  for (int a = 1; a < argc; ++a) {
    std::string bytes, error;
    std::vector<drat::clause> cnf;
    if (!drat::file_read(argv[a], bytes) ||
        !drat::cnf_parse(bytes, cnf, error)) {
      std::fprintf(stderr, "proof_sink_cost: cannot read %s %s\n", argv[a],
                   error.c_str());
      return 2;
    }
    double plain = 1e30, with = 1e30;
    sink proof;
    int status = 0;
    for (int round = 0; round < 3; ++round) {
      plain = std::min(plain, solve_seconds(cnf, nullptr, status));
      proof = sink{};
      with = std::min(with, solve_seconds(cnf, &proof, status));
    }
    std::string name = argv[a];
    name = name.substr(name.find_last_of('/') + 1);
    std::printf("%-28s %9.3f %9.3f %7.1f%% %12zu %10llu\n", name.c_str(), plain,
                with, 100.0 * (with - plain) / plain, proof.bytes.size(),
                static_cast<unsigned long long>(proof.steps));
    std::fflush(stdout);
  }
  reset_to_load_state();
  return 0;
}
