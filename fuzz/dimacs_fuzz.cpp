// Fuzz target of the DIMACS reader: the input is the file. Any bytes must
// give a formula or an error, never a crash or a hang, and the answer may
// not depend on how the source cuts the bytes into chunks: the input is
// read whole and again in chunks of 1 to 7 bytes, and both outcomes must be
// the same. A formula must match its header, read back the same from its
// own canonical text, stop where a sink refuses a clause, and, when it is
// small, be solved with its model (or small UNSAT answer) checked.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "checker.h"
#include "dimacs_reader.h"
#include "formula_check.h"

namespace {

constexpr uint32_t SOLVE_VAR_N_MAX = 200;
constexpr size_t SOLVE_LITERAL_N_MAX = 2000;
constexpr uint32_t ENUMERATION_VAR_N_MAX = 16;

// Hands the bytes over in runs of a fixed length.
class chunk_source final : public byte_source {
public:
  chunk_source(const uint8_t *bytes, size_t n, size_t chunk)
      : bytes_(bytes), n_(n), chunk_(chunk) {}
  size_t next(const unsigned char **bytes) override {
    const size_t run = n_ < chunk_ ? n_ : chunk_;
    *bytes = bytes_;
    bytes_ += run;
    n_ -= run;
    return run;
  }
  status state() const override { return n_ != 0 ? status::more : status::end; }
  const char *message() const override { return ""; }

private:
  const uint8_t *bytes_;
  size_t n_;
  size_t chunk_;
};

// Keeps what the reader hands over and checks it on the way: one header
// before any clause, literals of declared variables, no more clauses than
// declared. refuse_at: the index of a clause to refuse, or -1.
class recording_sink final : public dimacs_sink {
public:
  explicit recording_sink(long long refuse_at = -1) : refuse_at_(refuse_at) {}

  bool header(uint32_t var_n, uint64_t clause_n, char *message) override {
    fuzz::require(!header_seen, "second header handed to the sink");
    fuzz::require(var_n <= SAT_VAR_MAX, "header past the variable limit");
    header_seen = true;
    declared_var_n = var_n;
    declared_clause_n = clause_n;
    (void)message;
    return true;
  }

  bool clause(uint32_t n, const SAT_lit *lits, char *message) override {
    fuzz::require(header_seen, "clause handed over before the header");
    fuzz::require(clauses.size() < declared_clause_n,
                  "more clauses than the header declares");
    if (static_cast<long long>(clauses.size()) == refuse_at_) {
      std::snprintf(message, DIMACS_MESSAGE_SIZE, "refused by the sink");
      return false;
    }
    fuzz::clause c;
    for (uint32_t i = 0; i < n; ++i) {
      fuzz::require(lits[i] >= 2 && (lits[i] >> 1) <= declared_var_n,
                    "literal beyond the declared variables");
      c.push_back(fuzz::dimacs_of(lits[i]));
    }
    clauses.push_back(c);
    return true;
  }

  bool header_seen = false;
  uint32_t declared_var_n = 0;
  uint64_t declared_clause_n = 0;
  fuzz::formula clauses;

private:
  long long refuse_at_;
};

struct reading {
  dimacs_outcome outcome;
  recording_sink sink;
};

void read_into(byte_source &source, reading &r) {
  std::memset(&r.outcome, 0, sizeof r.outcome);
  dimacs_read(source, r.sink, &r.outcome);
  const dimacs_outcome &o = r.outcome;
  fuzz::require(o.result == dimacs_result::formula ||
                    o.result == dimacs_result::invalid,
                "an in-memory source gave neither a formula nor an error");
  // The count is reported with a formula only.
  fuzz::require(o.result != dimacs_result::formula ||
                    o.clause_n == r.sink.clauses.size(),
                "clause count disagrees with the clauses handed over");
  fuzz::require(std::memchr(o.message, '\0', sizeof o.message) != nullptr,
                "message not terminated");
  if (o.result == dimacs_result::invalid)
    fuzz::require(o.message[0] != '\0' && o.line != 0,
                  "an error without its message or line");
}

void same_outcome(const reading &a, const reading &b, const char *what) {
  fuzz::require(a.outcome.result == b.outcome.result &&
                    a.outcome.clause_n == b.outcome.clause_n &&
                    a.outcome.line == b.outcome.line &&
                    std::strcmp(a.outcome.message, b.outcome.message) == 0 &&
                    a.sink.clauses == b.sink.clauses &&
                    a.sink.declared_var_n == b.sink.declared_var_n &&
                    a.sink.declared_clause_n == b.sink.declared_clause_n,
                std::string(what) + ": outcomes differ: '" + a.outcome.message +
                    "' against '" + b.outcome.message + "'");
}

std::string canonical_text(const recording_sink &sink) {
  std::string text = "p cnf " + std::to_string(sink.declared_var_n) + " " +
                     std::to_string(sink.declared_clause_n) + "\n";
  for (const fuzz::clause &c : sink.clauses) {
    for (int x : c)
      text += std::to_string(x) + " ";
    text += "0\n";
  }
  return text;
}

void formula_solve_check(const recording_sink &sink) {
  size_t literal_n = 0;
  for (const fuzz::clause &c : sink.clauses)
    literal_n += c.size();
  if (sink.declared_var_n > SOLVE_VAR_N_MAX || literal_n > SOLVE_LITERAL_N_MAX)
    return;
  reset_to_load_state();
  SAT_init();
  SAT_var_new_id(sink.declared_var_n);
  for (const fuzz::clause &c : sink.clauses) {
    SAT_lit *const lits =
        static_cast<SAT_lit *>(std::malloc(c.size() * sizeof(SAT_lit)));
    for (size_t i = 0; i < c.size(); ++i)
      lits[i] = fuzz::lit_of(c[i]);
    SAT_clause_new(static_cast<uint32_t>(c.size()), lits);
  }
  const int status = SAT_solve();
  fuzz::require_consistent_structure();
  if (status == SAT_STATUS_SAT)
    fuzz::require_model(sink.clauses, "dimacs");
  else
    fuzz::require_unsat_confirmed(sink.clauses, sink.declared_var_n,
                                  ENUMERATION_VAR_N_MAX, "dimacs");
  reset_to_load_state();
}

void formula_check(const reading &whole, const uint8_t *data, size_t size) {
  const recording_sink &sink = whole.sink;
  fuzz::require(sink.header_seen &&
                    sink.clauses.size() == sink.declared_clause_n,
                "a formula without its header or its declared clauses");
  const std::string text = canonical_text(sink);
  reading again;
  memory_source canonical(text.data(), text.size());
  read_into(canonical, again);
  fuzz::require(again.outcome.result == dimacs_result::formula &&
                    again.sink.clauses == sink.clauses,
                "the canonical text of a formula reads differently");

  if (!sink.clauses.empty()) {
    const long long refuse_at =
        static_cast<long long>(size % sink.clauses.size());
    reading refused{{}, recording_sink(refuse_at)};
    memory_source source(data, size);
    read_into(source, refused);
    fuzz::require(
        refused.outcome.result == dimacs_result::invalid &&
            refused.sink.clauses.size() == static_cast<size_t>(refuse_at) &&
            std::strstr(refused.outcome.message, "refused by the sink") !=
                nullptr,
        "a sink's refusal did not stop the reading");
  }
  formula_solve_check(sink);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  reading whole;
  memory_source source(data, size);
  read_into(source, whole);

  // The chunk length follows from the bytes, so a reproducer replays it.
  size_t hash = size;
  for (size_t i = 0; i < size; ++i)
    hash = hash * 31 + data[i];
  reading chunked;
  chunk_source chunks(data, size, 1 + hash % 7);
  read_into(chunks, chunked);
  same_outcome(whole, chunked, "whole against chunked");

  if (whole.outcome.result == dimacs_result::formula)
    formula_check(whole, data, size);
  return 0;
}
