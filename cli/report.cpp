#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

#include "sat.h"
#include "stats.h"

namespace {

// A "v" line stays within a terminal's width, like other solvers' output.
constexpr size_t MODEL_LINE_WIDTH = 78;

// Room for one statistics figure such as " (12.34 conflicts each)".
constexpr size_t FIGURE_SIZE = 96;

void stdout_write(void *, const char *text, size_t n) {
  std::fwrite(text, 1, n, stdout);
}

// The figures a counter's row in the table may ask for; each leaves the
// text empty where its base is 0 and the figure would mean nothing.
struct figure {
  char text[FIGURE_SIZE] = "";
};

figure figure_none() { return {}; }

figure figure_rate(uint64_t count, double seconds) {
  figure f;
  if (seconds <= 0)
    return f;
  const double per_second = static_cast<double>(count) / seconds;
  if (per_second >= 1e6)
    std::snprintf(f.text, sizeof f.text, " (%.1f M/s)", per_second / 1e6);
  else if (per_second >= 1e3)
    std::snprintf(f.text, sizeof f.text, " (%.1f k/s)", per_second / 1e3);
  else
    std::snprintf(f.text, sizeof f.text, " (%.0f /s)", per_second);
  return f;
}

figure figure_ratio(uint64_t count, uint64_t base, const char *what) {
  figure f;
  if (base != 0)
    std::snprintf(f.text, sizeof f.text, " (%.2f %s)",
                  static_cast<double>(count) / static_cast<double>(base), what);
  return f;
}

figure figure_percent(uint64_t part, uint64_t whole, const char *what) {
  figure f;
  if (whole != 0)
    std::snprintf(
        f.text, sizeof f.text, " (%.1f%% %s)",
        100.0 * static_cast<double>(part) / static_cast<double>(whole), what);
  return f;
}

__attribute__((format(printf, 2, 3))) void line_write(text_out out,
                                                      const char *format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  const int n = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (n > 0)
    out.write(out.data, line,
              static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n)
                                                   : sizeof line - 1);
}

// The counter's name stands first, with spaces for underscores.
void counter_write(text_out out, const char *name, uint64_t value,
                   const figure &f) {
  char label[64];
  size_t i = 0;
  for (; name[i] != '\0' && i + 1 < sizeof label; ++i)
    label[i] = name[i] == '_' ? ' ' : name[i];
  label[i] = '\0';
  line_write(out, "c %s: %llu%s\n", label,
             static_cast<unsigned long long>(value), f.text);
}

// Every counter of s with its figure, the rates based on seconds.
void counters_write(text_out out, const solver_stats &s, double seconds) {
#define PER_SECOND() figure_rate(value, seconds)
#define PER(base, what) figure_ratio(value, s.base, what)
#define EACH(base, what) figure_ratio(s.base, value, what)
#define SHARE_OF(whole, what) figure_percent(value, s.whole, what)
#define SHARE_WITH(rest, what) figure_percent(value, value + s.rest, what)
#define NO_FIGURE() figure_none()
#define X(name, what, figure_of_counter)                                       \
  {                                                                            \
    const uint64_t value = s.name;                                             \
    counter_write(out, #name, value, figure_of_counter);                       \
  }
  SOLVER_COUNTERS_FIGURED(X)
#undef X
#undef NO_FIGURE
#undef SHARE_WITH
#undef SHARE_OF
#undef EACH
#undef PER
#undef PER_SECOND
}

// The values of variables 1 to var_n on "v" lines; zero_line puts the
// closing 0 on a "v 0" line of its own, else it ends the last line.
void values_write(text_out out, uint32_t var_n, bool zero_line) {
  char line[MODEL_LINE_WIDTH + 16];
  size_t length = 0;
  line[length++] = 'v';
  for (SAT_var var = 1; var <= var_n; ++var) {
    char value[16];
    const int n =
        std::snprintf(value, sizeof value, " %s%u",
                      SAT_var_value(var) == VAL_FALSE ? "-" : "", var);
    const auto value_n = static_cast<size_t>(n);
    // Room is kept for the closing " 0" on every line.
    if (length + value_n + 2 > MODEL_LINE_WIDTH) {
      line[length++] = '\n';
      out.write(out.data, line, length);
      length = 0;
      line[length++] = 'v';
    }
    for (size_t i = 0; i < value_n; ++i)
      line[length++] = value[i];
  }
  if (zero_line && length > 1) {
    line[length++] = '\n';
    out.write(out.data, line, length);
    length = 0;
    line[length++] = 'v';
  }
  for (const char c : {' ', '0', '\n'})
    line[length++] = c;
  out.write(out.data, line, length);
}

} // namespace

text_out stdout_out() { return {stdout_write, nullptr}; }

void stats_print(uint32_t var_n, uint64_t clause_n, double load_seconds,
                 double seconds) {
  const text_out out = stdout_out();
  line_write(out, "c variables: %u\n", var_n);
  line_write(out, "c clauses: %llu\n",
             static_cast<unsigned long long>(clause_n));
  line_write(out, "c parse time: %.3f s\n", load_seconds);
  counters_write(out, *SAT_stats_get(), seconds);
  line_write(out, "c time: %.3f s\n", seconds);
}

void query_stats_write(text_out out, uint64_t query, uint32_t var_n,
                       uint64_t clause_n, uint32_t assumption_n,
                       const solver_stats &counters, double seconds) {
  line_write(out, "c query: %llu\n", static_cast<unsigned long long>(query));
  line_write(out, "c variables: %u\n", var_n);
  line_write(out, "c clauses: %llu\n",
             static_cast<unsigned long long>(clause_n));
  line_write(out, "c assumptions: %u\n", assumption_n);
  counters_write(out, counters, seconds);
  line_write(out, "c time: %.3f s\n", seconds);
}

void status_line_write(text_out out, int status) {
  static const char SAT[] = "s SATISFIABLE\n";
  static const char UNSAT[] = "s UNSATISFIABLE\n";
  static const char UNKNOWN[] = "s UNKNOWN\n";
  if (status == SAT_STATUS_SAT)
    out.write(out.data, SAT, sizeof SAT - 1);
  else if (status == SAT_STATUS_UNSAT)
    out.write(out.data, UNSAT, sizeof UNSAT - 1);
  else
    out.write(out.data, UNKNOWN, sizeof UNKNOWN - 1);
}

void model_write(text_out out, uint32_t var_n) {
  values_write(out, var_n, false);
}

void query_model_write(text_out out, uint32_t var_n) {
  values_write(out, var_n, true);
}

// One line, however many literals: the failed set is as long as the "a"
// line it came from at most.
void failed_write(text_out out, uint32_t n, const SAT_lit *lits) {
  static const char ZERO_LINE[] = "v 0\n";
  if (n != 0) {
    out.write(out.data, "v", 1);
    for (uint32_t i = 0; i < n; ++i) {
      const auto var = static_cast<unsigned>(lits[i] >> 1);
      line_write(out, " %s%u", (lits[i] & 1u) != 0 ? "" : "-", var);
    }
    out.write(out.data, "\n", 1);
  }
  out.write(out.data, ZERO_LINE, sizeof ZERO_LINE - 1);
}
