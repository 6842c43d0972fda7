// Fuzz target of the DIMACS reader: the input is the file. Any bytes must
// give a formula or an error, never a crash or a hang, and the answer may
// not depend on how the source cuts the bytes into chunks: the input is
// read whole and again in chunks of 1 to 7 bytes, and both outcomes must be
// the same. A formula must match its header, read back the same from its
// own canonical text, stop where a sink refuses a clause, and, when it is
// small, be solved with its model (or small UNSAT answer) checked.
//
// Incremental CNF ("p inccnf") the same way, its queries ("a" lines) among
// the clauses: each query comes after exactly the clauses before it, the
// canonical text keeps their order, a sink that refuses or stops at a
// query ends the reading there, and a small one is solved query by query
// under its assumptions, each model checked against the clauses so far
// and the assumptions, each failed set against the assumptions and, on few
// variables, by enumeration.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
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
constexpr size_t SOLVE_QUERY_N_MAX = 24;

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

// A query as the reader hands it over: the number of clauses before it and
// its assumptions.
struct query {
  size_t clause_n;
  fuzz::clause assumptions;
  bool operator==(const query &other) const {
    return clause_n == other.clause_n && assumptions == other.assumptions;
  }
};

// What a sink does at one clause or query, by its index.
struct sink_plan {
  long long refuse_clause_at = -1;
  long long refuse_query_at = -1;
  long long stop_at_query = -1;
};

// Keeps what the reader hands over and checks it on the way: one header
// before any clause, literals of declared variables (of the solver's range
// for incremental input), no more clauses than declared, queries only in
// incremental input.
class recording_sink final : public dimacs_sink {
public:
  explicit recording_sink(sink_plan plan = {}) : plan_(plan) {}

  bool header(uint32_t var_n, uint64_t clause_n, char *message) override {
    fuzz::require(!header_seen, "second header handed to the sink");
    fuzz::require(var_n <= SAT_VAR_MAX, "header past the variable limit");
    header_seen = true;
    declared_var_n = var_n;
    declared_clause_n = clause_n;
    (void)message;
    return true;
  }

  bool incremental_header(char *message) override {
    fuzz::require(!header_seen, "second header handed to the sink");
    header_seen = incremental = true;
    declared_var_n = SAT_VAR_MAX;
    (void)message;
    return true;
  }

  bool clause(uint32_t n, const SAT_lit *lits, char *message) override {
    fuzz::require(header_seen, "clause handed over before the header");
    fuzz::require(incremental || clauses.size() < declared_clause_n,
                  "more clauses than the header declares");
    if (static_cast<long long>(clauses.size()) == plan_.refuse_clause_at) {
      std::snprintf(message, DIMACS_MESSAGE_SIZE, "refused by the sink");
      return false;
    }
    clauses.push_back(literals_of(n, lits));
    return true;
  }

  reply assumptions(uint32_t n, const SAT_lit *lits, char *message) override {
    fuzz::require(incremental, "a query handed over without 'p inccnf'");
    const auto index = static_cast<long long>(queries.size());
    if (index == plan_.refuse_query_at) {
      std::snprintf(message, DIMACS_MESSAGE_SIZE, "refused by the sink");
      return reply::refuse;
    }
    queries.push_back({clauses.size(), literals_of(n, lits)});
    return index == plan_.stop_at_query ? reply::stop : reply::go_on;
  }

  bool header_seen = false;
  bool incremental = false;
  uint32_t declared_var_n = 0;
  uint64_t declared_clause_n = 0;
  fuzz::formula clauses;
  std::vector<query> queries;

private:
  fuzz::clause literals_of(uint32_t n, const SAT_lit *lits) const {
    fuzz::clause c;
    for (uint32_t i = 0; i < n; ++i) {
      fuzz::require(lits[i] >= 2 && (lits[i] >> 1) <= declared_var_n,
                    "literal beyond the declared variables");
      c.push_back(fuzz::dimacs_of(lits[i]));
    }
    return c;
  }

  sink_plan plan_;
};

struct reading {
  dimacs_outcome outcome;
  recording_sink sink;
};

void read_into(byte_source &source, reading &r) {
  std::memset(&r.outcome, 0, sizeof r.outcome);
  dimacs_read(source, r.sink, &r.outcome);
  const dimacs_outcome &o = r.outcome;
  // Only a sink stops an in-memory source.
  fuzz::require(o.result == dimacs_result::formula ||
                    o.result == dimacs_result::invalid ||
                    o.result == dimacs_result::stopped,
                "an in-memory source gave neither a formula nor an error");
  // The counts are reported with a formula only.
  fuzz::require(o.result != dimacs_result::formula ||
                    (o.clause_n == r.sink.clauses.size() &&
                     o.query_n == r.sink.queries.size()),
                "clause or query count disagrees with what was handed over");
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
                    a.sink.queries == b.sink.queries &&
                    a.sink.incremental == b.sink.incremental &&
                    a.sink.declared_var_n == b.sink.declared_var_n &&
                    a.sink.declared_clause_n == b.sink.declared_clause_n,
                std::string(what) + ": outcomes differ: '" + a.outcome.message +
                    "' against '" + b.outcome.message + "'");
}

std::string literals_text(const fuzz::clause &c) {
  std::string text;
  for (int x : c)
    text += std::to_string(x) + " ";
  return text + "0\n";
}

// The clauses with each query before the first clause that follows it.
std::string canonical_text(const recording_sink &sink) {
  std::string text =
      sink.incremental ? std::string("p inccnf\n")
                       : "p cnf " + std::to_string(sink.declared_var_n) + " " +
                             std::to_string(sink.declared_clause_n) + "\n";
  size_t next_query = 0;
  for (size_t i = 0; i <= sink.clauses.size(); ++i) {
    for (; next_query < sink.queries.size() &&
           sink.queries[next_query].clause_n == i;
         ++next_query)
      text += "a " + literals_text(sink.queries[next_query].assumptions);
    if (i < sink.clauses.size())
      text += literals_text(sink.clauses[i]);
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

// Creates the variables the literals name, as the command line does for
// incremental input.
void vars_cover(const fuzz::clause &c) {
  for (int x : c)
    SAT_var_new_id(static_cast<SAT_var>(x > 0 ? x : -x));
}

SAT_var var_top(const fuzz::formula &clauses, const fuzz::clause &more) {
  int top = 0;
  for (const fuzz::clause &c : clauses)
    for (int x : c)
      top = std::max(top, x > 0 ? x : -x);
  for (int x : more)
    top = std::max(top, x > 0 ? x : -x);
  return static_cast<SAT_var>(top);
}

// One answer under assumptions: a model of the clauses so far and the
// assumptions, or a failed set of assumptions that, on few variables,
// enumeration confirms; an empty one only for clauses refuted alone.
void query_answer_check(int status, const fuzz::formula &so_far,
                        const fuzz::clause &assumptions) {
  if (status == SAT_STATUS_SAT) {
    fuzz::require_model(so_far, "inccnf");
    for (int x : assumptions)
      fuzz::require(fuzz::lit_true_now(x),
                    "a model falsifies assumption " + std::to_string(x));
    return;
  }
  fuzz::require(status == SAT_STATUS_UNSAT, "a query without an answer");
  fuzz::formula with_failed = so_far;
  const SAT_lit *const failed = SAT_failed_get();
  for (uint32_t i = 0; i < SAT_failed_n_get(); ++i) {
    const int x = fuzz::dimacs_of(failed[i]);
    fuzz::require(std::find(assumptions.begin(), assumptions.end(), x) !=
                          assumptions.end() &&
                      SAT_failed(failed[i]) == 1,
                  "failed " + std::to_string(x) + " is no assumption");
    with_failed.push_back({x});
  }
  fuzz::require(SAT_failed_n_get() != 0 || SAT_status_get() == SAT_STATUS_UNSAT,
                "an empty failed set for clauses not refuted");
  fuzz::require_unsat_confirmed(with_failed, var_top(so_far, assumptions),
                                ENUMERATION_VAR_N_MAX, "inccnf");
}

void queries_solve_check(const recording_sink &sink) {
  size_t literal_n = 0;
  for (const fuzz::clause &c : sink.clauses)
    literal_n += c.size();
  for (const query &q : sink.queries)
    literal_n += q.assumptions.size();
  if (var_top(sink.clauses, {}) > SOLVE_VAR_N_MAX ||
      literal_n > SOLVE_LITERAL_N_MAX)
    return;
  reset_to_load_state();
  SAT_init();
  fuzz::formula so_far;
  size_t query_n = 0;
  for (const query &q : sink.queries) {
    for (; so_far.size() < q.clause_n;
         so_far.push_back(sink.clauses[so_far.size()])) {
      const fuzz::clause &c = sink.clauses[so_far.size()];
      vars_cover(c);
      SAT_lit *const lits =
          static_cast<SAT_lit *>(std::malloc(c.size() * sizeof(SAT_lit)));
      for (size_t i = 0; i < c.size(); ++i)
        lits[i] = fuzz::lit_of(c[i]);
      SAT_clause_new(static_cast<uint32_t>(c.size()), lits);
    }
    if (++query_n > SOLVE_QUERY_N_MAX ||
        var_top(so_far, q.assumptions) > SOLVE_VAR_N_MAX)
      break;
    vars_cover(q.assumptions);
    for (int x : q.assumptions)
      SAT_assume(fuzz::lit_of(x));
    const int status = SAT_solve();
    fuzz::require_consistent_structure();
    query_answer_check(status, so_far, q.assumptions);
  }
  reset_to_load_state();
}

// Reads the input again with a sink that refuses or stops as planned; the
// reading must end right there.
void sink_plan_check(const uint8_t *data, size_t size, sink_plan plan,
                     size_t clause_n, size_t query_n, bool stop) {
  reading planned{{}, recording_sink(plan)};
  memory_source source(data, size);
  read_into(source, planned);
  const bool ended = stop ? planned.outcome.result == dimacs_result::stopped
                          : planned.outcome.result == dimacs_result::invalid &&
                                std::strstr(planned.outcome.message,
                                            "refused by the sink") != nullptr;
  fuzz::require(ended && planned.sink.clauses.size() == clause_n &&
                    planned.sink.queries.size() == query_n,
                "a sink's refusal or stop did not end the reading");
}

void formula_check(const reading &whole, const uint8_t *data, size_t size) {
  const recording_sink &sink = whole.sink;
  fuzz::require(
      sink.header_seen &&
          (sink.incremental || sink.clauses.size() == sink.declared_clause_n),
      "a formula without its header or its declared clauses");
  const std::string text = canonical_text(sink);
  reading again;
  memory_source canonical(text.data(), text.size());
  read_into(canonical, again);
  fuzz::require(again.outcome.result == dimacs_result::formula &&
                    again.sink.clauses == sink.clauses &&
                    again.sink.queries == sink.queries,
                "the canonical text of a formula reads differently");

  if (!sink.clauses.empty()) {
    const size_t at = size % sink.clauses.size();
    sink_plan plan;
    plan.refuse_clause_at = static_cast<long long>(at);
    size_t query_n = 0;
    while (query_n < sink.queries.size() &&
           sink.queries[query_n].clause_n <= at)
      ++query_n;
    sink_plan_check(data, size, plan, at, query_n, false);
  }
  if (!sink.queries.empty()) {
    const size_t at = size % sink.queries.size();
    const size_t clause_n = sink.queries[at].clause_n;
    sink_plan refuse;
    refuse.refuse_query_at = static_cast<long long>(at);
    sink_plan_check(data, size, refuse, clause_n, at, false);
    sink_plan stop;
    stop.stop_at_query = static_cast<long long>(at);
    sink_plan_check(data, size, stop, clause_n, at + 1, true);
  }
  if (sink.incremental)
    queries_solve_check(sink);
  else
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
