// Times the DIMACS reader alone on a file: the reading, checking and
// literal decoding, with a sink that only counts. The solver's clause
// creation, which the program's load time includes, is left out.
//
// usage: read_speed FILE
#include <chrono>
#include <cstdio>

#include "dimacs_reader.h"
#include "input.h"

namespace {

struct counting_sink final : dimacs_sink {
  bool header(uint32_t, uint64_t, char *) override { return true; }
  bool clause(uint32_t n, const SAT_lit *lits, char *) override {
    literal_n += n;
    for (uint32_t i = 0; i < n; ++i)
      checksum += lits[i];
    return true;
  }
  uint64_t literal_n = 0;
  uint64_t checksum = 0;
};

input_file input(nullptr);

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: read_speed FILE\n", stderr);
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  if (!input.open(argv[1])) {
    std::fprintf(stderr, "read_speed: %s\n", input.message());
    return 1;
  }
  counting_sink sink;
  dimacs_outcome outcome;
  dimacs_read(input, sink, &outcome);
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  if (outcome.result != dimacs_result::formula) {
    std::fprintf(stderr, "read_speed: %s\n", outcome.message);
    return 1;
  }
  std::printf("read %llu clauses, %llu literals (checksum %llu) in %.3f s\n",
              static_cast<unsigned long long>(outcome.clause_n),
              static_cast<unsigned long long>(sink.literal_n),
              static_cast<unsigned long long>(sink.checksum), elapsed.count());
  return 0;
}
