// tovra-sat: the DIMACS front end of the solver. It reads a CNF file (or
// standard input), checks all of it before the solver sees a single clause,
// hands the clauses over exactly as the MATLAB gateway hands over a sparse
// matrix, and prints the answer in SAT-competition form: statistics as "c"
// lines, then the "s" line and the model as "v" lines. The exit status is 10
// for satisfiable, 20 for unsatisfiable and 1 for any error.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sat.h"
#include "stats.h"

namespace {

constexpr int EXIT_SAT = 10;
constexpr int EXIT_UNSAT = 20;
constexpr int EXIT_ERROR = 1;

// A "v" line stays within a terminal's width, like other solvers' output.
constexpr size_t MODEL_LINE_WIDTH = 78;

// Parse errors quote the offending token; a megabyte of garbage on one line
// should not end up on the terminal.
constexpr size_t TOKEN_QUOTE_MAX = 40;

const char USAGE[] =
    "usage: tovra-sat [options] FILE\n"
    "\n"
    "Decides the DIMACS CNF formula in FILE (\"-\" reads standard input) and\n"
    "prints the answer in SAT-competition format: statistics as \"c\" lines,\n"
    "then \"s SATISFIABLE\" with the model as \"v\" lines, or\n"
    "\"s UNSATISFIABLE\".\n"
    "\n"
    "options:\n"
    "  -q, --quiet     print no statistics\n"
    "  -n, --no-model  print no model\n"
    "  -h, --help      print this text and exit\n"
    "  --              end of options\n"
    "\n"
    "exit status: 10 satisfiable, 20 unsatisfiable, 1 error (bad input or\n"
    "options, unreadable file, exhausted memory)\n";

const char HINT[] = "try 'tovra-sat --help'\n";

struct options {
  const char *path = nullptr; // "-" for standard input
  bool stats = true;
  bool model = true;
};

// The whole formula as read, before anything reaches the solver. Clause k
// holds lits[clause_end[k - 1]] up to lits[clause_end[k]] (from 0 for k = 0).
struct cnf {
  uint32_t var_n = 0;
  std::vector<SAT_lit> lits; // solver encoding: 2 * var + 1 when positive
  std::vector<size_t> clause_end;
};

__attribute__((format(printf, 1, 2))) std::string format(const char *fmt, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, fmt);
  std::vsnprintf(text, sizeof text, fmt, arguments);
  va_end(arguments);
  return text;
}

void error_print(const options &opts, const std::string &message) {
  const bool from_stdin = std::strcmp(opts.path, "-") == 0;
  std::fprintf(stderr, "tovra-sat: %s: %s\n",
               from_stdin ? "standard input" : opts.path, message.c_str());
}

// Returns the exit status to leave with, or -1 to go on.
int options_parse(int argc, char **argv, options *opts) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char *const arg = argv[i];
    const bool is_option = !options_ended && arg[0] == '-' && arg[1] != '\0';
    if (is_option && std::strcmp(arg, "--") == 0) {
      options_ended = true;
    } else if (is_option &&
               (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help"))) {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (is_option &&
               (!std::strcmp(arg, "-q") || !std::strcmp(arg, "--quiet"))) {
      opts->stats = false;
    } else if (is_option &&
               (!std::strcmp(arg, "-n") || !std::strcmp(arg, "--no-model"))) {
      opts->model = false;
    } else if (is_option) {
      std::fprintf(stderr, "tovra-sat: unknown option '%s'\n%s", arg, HINT);
      return EXIT_ERROR;
    } else if (opts->path != nullptr) {
      std::fprintf(stderr, "tovra-sat: more than one input file ('%s')\n%s",
                   arg, HINT);
      return EXIT_ERROR;
    } else {
      opts->path = arg;
    }
  }
  if (opts->path == nullptr) {
    std::fprintf(stderr, "tovra-sat: no input file\n%s", HINT);
    return EXIT_ERROR;
  }
  return -1;
}

bool input_read(const char *path, std::string *text, std::string *error) {
  const bool from_stdin = std::strcmp(path, "-") == 0;
  FILE *const file = from_stdin ? stdin : std::fopen(path, "rb");
  if (file == nullptr) {
    *error = format("cannot open: %s", std::strerror(errno));
    return false;
  }
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    text->append(chunk, got);
  // A directory opens fine on Linux and fails only here, with EISDIR.
  const int read_errno = errno;
  const bool failed = std::ferror(file) != 0;
  if (!from_stdin)
    std::fclose(file);
  if (failed)
    *error = format("cannot read: %s", std::strerror(read_errno));
  return !failed;
}

enum class number_status { ok, not_number, too_large };

// Reads an optional sign and decimal digits. Each digit is checked against
// limit before it is added, so a huge number is reported as too large and
// never wraps around to a small, plausible one. A token with any other
// character is not a number, however large its digits.
number_status number_read(std::string_view token, uint64_t limit,
                          bool *negative, uint64_t *magnitude) {
  size_t i = 0;
  *negative = false;
  if (i < token.size() && (token[i] == '-' || token[i] == '+'))
    *negative = token[i++] == '-';
  if (i == token.size())
    return number_status::not_number;
  uint64_t value = 0;
  bool too_large = false;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9')
      return number_status::not_number;
    const auto digit = static_cast<uint64_t>(token[i] - '0');
    if (value > limit / 10 || (value == limit / 10 && digit > limit % 10))
      too_large = true;
    else
      value = value * 10 + digit;
  }
  *magnitude = value;
  return too_large ? number_status::too_large : number_status::ok;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> line_split(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i]))
      ++i;
    const size_t start = i;
    while (i < line.size() && !is_blank(line[i]))
      ++i;
    if (i > start)
      tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// A binary file fed in by mistake should not put control bytes on the
// terminal, so anything unprintable shows as '?'.
std::string quoted(std::string_view token) {
  const size_t shown = std::min(token.size(), TOKEN_QUOTE_MAX);
  std::string text = "'";
  for (size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(token[i]);
    text += c >= 0x20 && c < 0x7F ? token[i] : '?';
  }
  text += token.size() > shown ? "...'" : "'";
  return text;
}

// Reads DIMACS CNF line by line. Comments ('c' first on the line) and blank
// lines may stand anywhere; one "p cnf V C" header precedes every clause; a
// clause may run over several lines and several may share one, each ended
// by 0. Every literal is checked against V, and the clause count against C,
// so a formula that reaches the solver is exactly the one the header
// describes.
class dimacs_reader {
public:
  explicit dimacs_reader(cnf *out) : out_(out) {}

  bool read(std::string_view text, std::string *error) {
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t newline = std::min(text.find('\n', pos), text.size());
      ++line_;
      if (!line_read(text.substr(pos, newline - pos), error))
        return false;
      pos = newline + 1;
    }
    return end_check(error);
  }

private:
  bool line_read(std::string_view line, std::string *error) {
    size_t first = 0;
    while (first < line.size() && is_blank(line[first]))
      ++first;
    if (first == line.size() || line[first] == 'c')
      return true;
    const std::vector<std::string_view> tokens = line_split(line);
    if (tokens[0] == "p")
      return header_read(tokens, error);
    if (header_line_ == 0)
      return fail(error, "clause data before the 'p cnf' header");
    for (const std::string_view token : tokens)
      if (!token_read(token, error))
        return false;
    return true;
  }

  bool header_read(const std::vector<std::string_view> &tokens,
                   std::string *error) {
    if (header_line_ != 0)
      return fail(error, format("second 'p cnf' header (the first is on "
                                "line %llu)",
                                header_line_));
    header_line_ = line_;
    bool negative[2];
    uint64_t value[2];
    if (tokens.size() != 4 || tokens[1] != "cnf" ||
        number_read(tokens[2], UINT64_MAX, &negative[0], &value[0]) !=
            number_status::ok ||
        number_read(tokens[3], UINT64_MAX, &negative[1], &value[1]) !=
            number_status::ok ||
        negative[0] || negative[1])
      return fail(error, "malformed header, expected 'p cnf VARIABLES "
                         "CLAUSES' with two non-negative numbers");
    if (value[0] > SAT_VAR_MAX)
      return fail(error, format("%llu variables, more than the solver's "
                                "limit of %u",
                                static_cast<unsigned long long>(value[0]),
                                static_cast<unsigned>(SAT_VAR_MAX)));
    out_->var_n = static_cast<uint32_t>(value[0]);
    clause_n_declared_ = value[1];
    return true;
  }

  bool token_read(std::string_view token, std::string *error) {
    bool negative;
    uint64_t var;
    const number_status status =
        number_read(token, out_->var_n, &negative, &var);
    if (status == number_status::not_number)
      return fail(error, format("%s is not an integer", quoted(token).c_str()));
    if (status == number_status::too_large)
      return fail(error, format("literal %s exceeds the %u variables of the "
                                "header",
                                quoted(token).c_str(), out_->var_n));
    if (var == 0)
      return clause_end(error);
    if (clause_line_ == 0)
      clause_line_ = line_;
    const auto lit = static_cast<SAT_lit>(2 * var + (negative ? 0 : 1));
    out_->lits.push_back(lit);
    return true;
  }

  bool clause_end(std::string *error) {
    if (out_->clause_end.size() == clause_n_declared_)
      return fail(error,
                  format("more clauses than the %llu of the header",
                         static_cast<unsigned long long>(clause_n_declared_)));
    const size_t start = out_->clause_end.empty() ? 0 : out_->clause_end.back();
    // The solver counts a clause's literals in 32 bits.
    if (out_->lits.size() - start > UINT32_MAX)
      return fail(error, "clause with more than 4294967295 literals");
    out_->clause_end.push_back(out_->lits.size());
    clause_line_ = 0;
    return true;
  }

  bool end_check(std::string *error) {
    if (header_line_ == 0)
      return fail(error, "no 'p cnf' header");
    if (clause_line_ != 0) {
      line_ = clause_line_;
      return fail(error, "last clause is not terminated by 0");
    }
    if (out_->clause_end.size() != clause_n_declared_)
      return fail(error,
                  format("the header declares %llu clauses, the input has %zu",
                         static_cast<unsigned long long>(clause_n_declared_),
                         out_->clause_end.size()));
    return true;
  }

  bool fail(std::string *error, const std::string &message) const {
    // An empty input has no line 1, but "line 0" would read as a bug.
    *error = format("line %llu: %s", std::max(line_, 1ull), message.c_str());
    return false;
  }

  cnf *out_;
  unsigned long long line_ = 0;        // current line, from 1
  unsigned long long header_line_ = 0; // 0 until the header is read
  unsigned long long clause_line_ = 0; // line of the open clause, 0 if none
  uint64_t clause_n_declared_ = 0;
};

// Hands the formula over the way the MATLAB gateway hands over a sparse
// matrix with one column per clause: every variable exists before the first
// clause, and each clause arrives in its own malloc buffer, literals in
// increasing variable order with the negative literal first. Duplicates and
// tautologies pass as they are; the solver deals with them. A file and the
// matrix of the same formula thus give the solver the same calls.
void cnf_transfer(const cnf &formula) {
  SAT_var_new_id(formula.var_n);
  size_t start = 0;
  for (const size_t end : formula.clause_end) {
    const auto n = static_cast<uint32_t>(end - start);
    auto *const lits = static_cast<SAT_lit *>(std::malloc(n * sizeof(SAT_lit)));
    if (lits == nullptr && n != 0) {
      std::fputs("tovra-sat: out of memory\n", stderr);
      std::exit(EXIT_ERROR);
    }
    std::copy(formula.lits.begin() + static_cast<std::ptrdiff_t>(start),
              formula.lits.begin() + static_cast<std::ptrdiff_t>(end), lits);
    // The encoding 2 * var + polarity sorts by variable, negative first.
    std::sort(lits, lits + n);
    SAT_clause_new(n, lits);
    start = end;
  }
}

std::string rate(uint64_t count, double seconds) {
  if (seconds <= 0)
    return "";
  const double per_second = static_cast<double>(count) / seconds;
  if (per_second >= 1e6)
    return format(" (%.1f M/s)", per_second / 1e6);
  if (per_second >= 1e3)
    return format(" (%.1f k/s)", per_second / 1e3);
  return format(" (%.0f /s)", per_second);
}

std::string ratio(uint64_t count, uint64_t base, const char *what) {
  if (base == 0)
    return "";
  return format(" (%.2f %s)",
                static_cast<double>(count) / static_cast<double>(base), what);
}

std::string percent(uint64_t part, uint64_t whole, const char *what) {
  if (whole == 0)
    return "";
  return format(" (%.1f%% %s)",
                100.0 * static_cast<double>(part) / static_cast<double>(whole),
                what);
}

// The scale that makes a counter meaningful. A counter without one here
// still prints, bare, so one added to the table shows up at once.
std::string counter_ratio(const char *name, const solver_stats &s,
                          double seconds) {
  const auto is = [name](const char *counter) {
    return std::strcmp(name, counter) == 0;
  };
  if (is("conflicts"))
    return rate(s.conflicts, seconds);
  if (is("decisions"))
    return ratio(s.decisions, s.conflicts, "per conflict");
  if (is("propagations"))
    return rate(s.propagations, seconds);
  if (is("restarts"))
    return ratio(s.conflicts, s.restarts, "conflicts each");
  if (is("learnt_clauses"))
    return ratio(s.learnt_clauses, s.conflicts, "per conflict");
  if (is("learnt_literals"))
    return ratio(s.learnt_literals, s.learnt_clauses, "per clause");
  if (is("minimised_literals"))
    return percent(s.minimised_literals,
                   s.minimised_literals + s.learnt_literals,
                   "of the literals analysed");
  if (is("reductions"))
    return ratio(s.conflicts, s.reductions, "conflicts each");
  if (is("deleted_clauses"))
    return percent(s.deleted_clauses, s.learnt_clauses, "of the learnt");
  return "";
}

// "c conflicts: N" is the form benchmark scripts read (as from cadical), so
// the counter's name stands first, with spaces for underscores.
void stats_print(const cnf &formula, double parse_seconds,
                 double solve_seconds) {
  std::printf("c variables: %u\n", formula.var_n);
  std::printf("c clauses: %zu\n", formula.clause_end.size());
  std::printf("c parse time: %.3f s\n", parse_seconds);
  const solver_stats &s = *SAT_stats_get();
#define X(name, what)                                                          \
  {                                                                            \
    std::string label = #name;                                                 \
    std::replace(label.begin(), label.end(), '_', ' ');                        \
    std::printf("c %s: %llu%s\n", label.c_str(),                               \
                static_cast<unsigned long long>(s.name),                       \
                counter_ratio(#name, s, solve_seconds).c_str());               \
  }
  SOLVER_COUNTERS(X)
#undef X
  std::printf("c time: %.3f s\n", solve_seconds);
}

void model_print(uint32_t var_n) {
  std::string text;
  std::string line = "v";
  char value[16];
  for (SAT_var var = 1; var <= var_n; ++var) {
    const int length =
        std::snprintf(value, sizeof value, " %s%u",
                      SAT_var_value(var) == VAL_FALSE ? "-" : "", var);
    // Room is kept for the closing " 0" on every line.
    if (line.size() + static_cast<size_t>(length) + 2 > MODEL_LINE_WIDTH) {
      text += line + "\n";
      line = "v";
    }
    line += value;
  }
  text += line + " 0\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed =
      std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

} // namespace

int main(int argc, char **argv) {
  options opts;
  const int early_exit = options_parse(argc, argv, &opts);
  if (early_exit >= 0)
    return early_exit;

  const auto parse_start = std::chrono::steady_clock::now();
  std::string text;
  std::string error;
  cnf formula;
  if (!input_read(opts.path, &text, &error) ||
      !dimacs_reader(&formula).read(text, &error)) {
    error_print(opts, error);
    return EXIT_ERROR;
  }
  text = std::string();
  const double parse_seconds = seconds_since(parse_start);

  // Clause addition sorts, merges and propagates units: solver work, so it
  // counts in the solve time the rates are based on.
  const auto solve_start = std::chrono::steady_clock::now();
  SAT_init();
  cnf_transfer(formula);
  const int status = SAT_solve();
  const double solve_seconds = seconds_since(solve_start);

  if (opts.stats)
    stats_print(formula, parse_seconds, solve_seconds);
  int exit_status = EXIT_ERROR;
  if (status == SAT_STATUS_SAT) {
    std::puts("s SATISFIABLE");
    if (opts.model)
      model_print(formula.var_n);
    exit_status = EXIT_SAT;
  } else if (status == SAT_STATUS_UNSAT) {
    std::puts("s UNSATISFIABLE");
    exit_status = EXIT_UNSAT;
  } else {
    std::puts("s UNKNOWN");
    error_print(opts, format("the solver ended with status %d", status));
  }
  SAT_done();
  // An answer that did not reach its reader (a full disk, a closed pipe) is
  // no answer.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "tovra-sat: cannot write the answer: %s\n",
                 std::strerror(errno));
    return EXIT_ERROR;
  }
  return exit_status;
}
