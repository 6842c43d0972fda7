// The DIMACS reader on its own: a table of inputs with the formula or the
// error each must give, every input also fed in small chunks so that tokens,
// line ends and the byte-order mark fall across chunk boundaries, and
// sources that never end, fail or are stopped.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "alloc.h"
#include "dimacs_reader.h"

namespace {

// The low bit holds the sign, set for positive, and the bits above it the variable: literal 7
// gives 3, literal 6 gives -3.
int dimacs_of(SAT_lit lit) {
  const int var = static_cast<int>(lit >> 1);
  return (lit & 1u) != 0 ? var : -var;
}

// An n of 0 gives an empty vector without touching lits, which is how the empty clause and the
// query without assumptions are recorded.
std::vector<int> dimacs_of(uint32_t n, const SAT_lit *lits) {
  std::vector<int> out;
  for (uint32_t i = 0; i < n; ++i)
    out.push_back(dimacs_of(lits[i]));
  return out;
}

// A query as the reader hands it on: the clauses before it and its
// assumptions.
struct query {
  size_t clause_n;
  std::vector<int> assumptions;
  // Comparing two queries_t with EXPECT_EQ goes through this operator element by element, so a
  // query with the right assumptions but at the wrong place among the clauses still counts as
  // different.
  bool operator==(const query &other) const {
    return clause_n == other.clause_n && assumptions == other.assumptions;
  }
};
using queries_t = std::vector<query>;

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of query.
// Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const query &q, std::ostream *out) {
  *out << "after " << q.clause_n << " clauses: a";
  for (const int x : q.assumptions)
    *out << ' ' << x;
}

// Records what the reader hands on, in DIMACS form.
struct recording_sink final : dimacs_sink {
  // The arguments are recorded before the refusal is decided, so a test can look at them either
  // way. The message carries no line number, because the reader puts that in front itself.
  bool header(uint32_t var_n, uint64_t clause_n, char *message) override {
    ++header_calls;
    header_var_n = var_n;
    header_clause_n = clause_n;
    if (refuse_header)
      std::strcpy(message, "header refused");
    return !refuse_header;
  }
  // Shares header_calls with header(), so a count of 1 shows that exactly one header of either
  // kind was handed on.
  bool incremental_header(char *message) override {
    ++header_calls;
    incremental = true;
    if (refuse_header)
      std::strcpy(message, "header refused");
    return !refuse_header;
  }
  // The test compares the number of clauses already taken, so refuse_clause_at counts from 0: with
  // 1 the first clause is recorded and the second refused. A refused clause is not recorded.
  bool clause(uint32_t n, const SAT_lit *lits, char *message) override {
    if (clauses.size() == refuse_clause_at) {
      std::strcpy(message, "clause refused");
      return false;
    }
    clauses.push_back(dimacs_of(n, lits));
    return true;
  }
  // Refusing is decided before the query is recorded and stopping after it. With both settings at
  // 1, the stop would come on the first query, which is kept, while a refusal alone hits the
  // second, which is not.
  reply assumptions(uint32_t n, const SAT_lit *lits, char *message) override {
    if (queries.size() == refuse_query_at) {
      std::strcpy(message, "query refused");
      return reply::refuse;
    }
    // Storing the clause count at this moment is what ties a query to its place in the input,
    // since clauses and queries are kept in separate lists.
    queries.push_back({clauses.size(), dimacs_of(n, lits)});
    // Runs while the reader is still waiting for the reply, so the callback sees the source in the
    // state it had when the query was handed on.
    if (on_query)
      on_query();
    return queries.size() == stop_after_query ? reply::stop : reply::go_on;
  }
  int header_calls = 0;
  bool incremental = false;
  uint32_t header_var_n = 0;
  uint64_t header_clause_n = 0;
  std::vector<std::vector<int>> clauses;
  queries_t queries;
  bool refuse_header = false;
  // SIZE_MAX is a count the lists cannot reach, so these three settings are off unless a test
  // changes them.
  size_t refuse_clause_at = SIZE_MAX;
  size_t refuse_query_at = SIZE_MAX;
  size_t stop_after_query = SIZE_MAX;
  std::function<void()> on_query;
};

// Hands the input over chunk bytes at a time, each chunk in a buffer of its
// own that is overwritten on the next call, as a file's would be.
struct chunked_source final : byte_source {
  // A chunk of 0 would make the first call return 0 bytes, which reads as the end of the input, so
  // callers must pass at least 1.
  chunked_source(const std::string &text, size_t chunk)
      : text(text), chunk(chunk) {}
  // The last chunk may be shorter, and after it the calls return 0: ten bytes in chunks of 7 come
  // as 7, 3, 0.
  size_t next(const unsigned char **bytes) override {
    const size_t n = std::min(chunk, text.size() - pos);
    // Reusing one buffer is deliberate: a reader that kept a pointer into the previous chunk, say
    // to the start of a split token, would find other bytes there and fail the comparison.
    buffer.assign(text.begin() + static_cast<std::ptrdiff_t>(pos),
                  text.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    *bytes = reinterpret_cast<const unsigned char *>(buffer.data());
    return n;
  }
  // Constant even while chunks remain, so it tells something about the input only once next() has
  // returned 0.
  status state() const override { return status::end; }
  const char *message() const override { return ""; }
  std::string text;
  size_t chunk;
  size_t pos = 0;
  std::string buffer;
};

// An input that never ends: prefix, then pattern over and over. It counts
// what it hands out, so a test can see how far the reader went.
struct endless_source final : byte_source {
  endless_source(std::string prefix, std::string pattern)
      : prefix(std::move(prefix)), pattern(std::move(pattern)) {}
  // Whole patterns are appended until at least 4096 bytes are there, so the repetition runs on
  // unbroken from one buffer to the next. An empty pattern would keep the loop from ending.
  size_t next(const unsigned char **bytes) override {
    // The count handed is 0 only on the first call, since that call already adds at least 4096, so
    // the prefix goes out once.
    buffer = handed == 0 ? prefix : "";
    while (buffer.size() < 4096)
      buffer += pattern;
    handed += buffer.size();
    *bytes = reinterpret_cast<const unsigned char *>(buffer.data());
    return buffer.size();
  }
  // The source never reports an end, so a reader can finish only by finding an error in the bytes.
  status state() const override { return status::more; }
  const char *message() const override { return ""; }
  std::string prefix, pattern, buffer;
  size_t handed = 0;
};

// Gives text, then breaks off with the given status.
struct breaking_source final : byte_source {
  // The text goes out whole in the first call. The second call returns 0 and sets broken, and from
  // then on state() gives the chosen status instead of more.
  breaking_source(std::string text, status end)
      : text(std::move(text)), end(end) {}
  size_t next(const unsigned char **bytes) override {
    if (given) {
      // Besides switching state(), this flag lets a test see whether the reader has come back for
      // more input.
      broken = true;
      return 0;
    }
    given = true;
    *bytes = reinterpret_cast<const unsigned char *>(text.data());
    return text.size();
  }
  status state() const override { return broken ? end : status::more; }
  const char *message() const override { return "cannot read: broken pipe"; }
  std::string text;
  status end;
  bool given = false, broken = false;
};

using clauses_t = std::vector<std::vector<int>>;

// When error is set, expect_case compares nothing but the result and the message, so var_n and
// clauses are left at 0 and empty in those rows.
struct reader_case {
  const char *what;
  std::string input;
  uint32_t var_n;    // for a formula
  clauses_t clauses; // for a formula
  const char *error; // the whole message, or null for a formula
};

// A formula's header must declare as many clauses as its row lists, because expect_case takes the
// declared count from the list. In the errors, an unterminated clause is reported at the line
// where it opens, but a shortfall in clauses at the last line of input, not the one after its
// newline. Where two question marks would stand before a quote, the expected text uses an escape
// or splits the literal, as the three characters together form a trigraph in some language modes.
const reader_case cases[] = {
    // Formulas
    {"empty formula", "p cnf 0 0\n", 0, {}, nullptr},
    {"variables without clauses", "p cnf 5 0", 5, {}, nullptr},
    {"empty clause", "p cnf 1 1\n0\n", 1, {{}}, nullptr},
    {"literals in file order",
     "p cnf 3 1\n3 -1 2 0\n",
     3,
     {{3, -1, 2}},
     nullptr},
    {"comments and blank lines anywhere",
     "c first\n\n  c indented\np cnf 2 2\nc between\n1 0\n\n\t\nc x\n-2 0\n",
     2,
     {{1}, {-2}},
     nullptr},
    {"a clause over lines, two on a line",
     "p cnf 3 3\n1\n2\n0 -1 0 3 0\n",
     3,
     {{1, 2}, {-1}, {3}},
     nullptr},
    {"every blank separates",
     "p\tcnf\v2\f1\n1\t-2 \v 0",
     2,
     {{1, -2}},
     nullptr},
    {"CRLF line ends", "c x\r\np cnf 2 1\r\n1 2 0\r\n", 2, {{1, 2}}, nullptr},
    {"lone CR line ends",
     "c x\rp cnf 2 2\r1 0\r-2 0\r",
     2,
     {{1}, {-2}},
     nullptr},
    {"CR ends a comment",
     "p cnf 1 1\nc no clause here\r1 0\n",
     1,
     {{1}},
     nullptr},
    {"byte-order mark", "\xEF\xBB\xBFp cnf 1 1\n1 0\n", 1, {{1}}, nullptr},
    {"SATLIB's closing % line",
     "p cnf 2 1\n 1 -2 0\n%\n0\n\n",
     2,
     {{1, -2}},
     nullptr},
    {"everything after % is ignored",
     "p cnf 1 1\n1 0\n% 0 x junk\n-1 0\n",
     1,
     {{1}},
     nullptr},
    {"signs and leading zeros",
     "p cnf 0003 02\n+3 -0002 0 0001 -0\n",
     3,
     {{3, -2}, {1}},
     nullptr},
    {"a 40-digit literal with leading zeros",
     "p cnf 1 1\n0000000000000000000000000000000000000001 0\n",
     1,
     {{1}},
     nullptr},
    {"literal equal to the variable count",
     "p cnf 4 1\n-4 4 0\n",
     4,
     {{-4, 4}},
     nullptr},
    {"last line without its newline", "p cnf 1 1\n-1 0", 1, {{-1}}, nullptr},
    {"the largest variable count",
     "p cnf 1073741823 1\n-1073741823 0\n",
     1073741823,
     {{-1073741823}},
     nullptr},
    // Header errors
    {"empty input", "", 0, {}, "line 1: no 'p cnf' header"},
    {"only comments", "c a\nc b\n", 0, {}, "line 2: no 'p cnf' header"},
    {"clause before the header",
     "c x\n1 2 0\np cnf 2 1\n",
     0,
     {},
     "line 2: clause data before the 'p cnf' header"},
    {"second header",
     "p cnf 1 1\n1 0\n\np cnf 1 1\n",
     0,
     {},
     "line 4: second 'p cnf' header (the first is on line 1)"},
    {"header of a different format",
     "p wcnf 1 1\n",
     0,
     {},
     "line 1: malformed header, expected 'p cnf VARIABLES CLAUSES' with two "
     "non-negative numbers"},
    {"header without the clause count",
     "p cnf 3\n",
     0,
     {},
     "line 1: malformed header, expected 'p cnf VARIABLES CLAUSES' with two "
     "non-negative numbers"},
    {"header with a negative count",
     "p cnf 3 -1\n",
     0,
     {},
     "line 1: malformed header, expected 'p cnf VARIABLES CLAUSES' with two "
     "non-negative numbers"},
    {"header with a fifth token",
     "p cnf 3 1 1\n",
     0,
     {},
     "line 1: malformed header, expected 'p cnf VARIABLES CLAUSES' with two "
     "non-negative numbers"},
    {"header glued to its word",
     "pcnf 3 1\n",
     0,
     {},
     "line 1: clause data before the 'p cnf' header"},
    {"header count beyond 64 bits",
     "p cnf 1 18446744073709551616\n",
     0,
     {},
     "line 1: malformed header, expected 'p cnf VARIABLES CLAUSES' with two "
     "non-negative numbers"},
    {"more variables than the solver takes",
     "p cnf 1073741824 0\n",
     0,
     {},
     "line 1: 1073741824 variables, more than the solver's limit of "
     "1073741823"},
    {"a partial byte-order mark",
     "\xEF\xBBp cnf 1 0\n",
     0,
     {},
     "line 1: clause data before the 'p cnf' header"},
    {"a byte-order mark after the start",
     "p cnf 1 0\n\xEF\xBB\xBF\n",
     0,
     {},
     "line 2: '?\x3F?' is not an integer"},
    // Clause errors
    {"a word among the literals",
     "p cnf 3 1\n1 x 0\n",
     0,
     {},
     "line 2: 'x' is not an integer"},
    {"CRLF counts one line",
     "c\r\n\r\np cnf 3 1\r\n1 x 0\r\n",
     0,
     {},
     "line 4: 'x' is not an integer"},
    {"a lone CR counts one line",
     "c\r\rp cnf 3 1\r1 x 0\r",
     0,
     {},
     "line 4: 'x' is not an integer"},
    {"a number with trailing junk",
     "p cnf 3 1\n1 2a 0\n",
     0,
     {},
     "line 2: '2a' is not an integer"},
    {"a lone sign",
     "p cnf 3 1\n1 - 0\n",
     0,
     {},
     "line 2: '-' is not an integer"},
    {"a header-like token after the header",
     "p cnf 3 1\npx 0\n",
     0,
     {},
     "line 2: 'px' is not an integer"},
    {"a literal beyond the variables",
     "p cnf 3 1\n1 -4 0\n",
     0,
     {},
     "line 2: literal '-4' exceeds the 3 variables of the header"},
    {"a literal beyond 64 bits",
     "p cnf 3 1\n99999999999999999999999 0\n",
     0,
     {},
     "line 2: literal '99999999999999999999999' exceeds the 3 variables of "
     "the header"},
    {"a long token is quoted in part",
     "p cnf 3 1\n" + std::string(60, 'y') + " 0\n",
     0,
     {},
     "line 2: 'yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy...' is not an integer"},
    {"control bytes are not quoted",
     "p cnf 3 1\n1\x01\x7F 0\n",
     0,
     {},
     "line 2: '1?"
     "?' is not an integer"},
    {"more clauses than declared",
     "p cnf 2 1\n1 0\n2 0\n",
     0,
     {},
     "line 3: more clauses than the 1 of the header"},
    {"fewer clauses than declared",
     "p cnf 2 3\n1 0\n2 0\nc end\n",
     0,
     {},
     "line 4: the header declares 3 clauses, the input has 2"},
    {"the last clause without its 0",
     "p cnf 3 2\n1 0\n2\n3\nc end\n",
     0,
     {},
     "line 3: last clause is not terminated by 0"},
    {"an open clause at %",
     "p cnf 3 1\n1 2\n%\n0\n",
     0,
     {},
     "line 2: last clause is not terminated by 0"},
};

// Shared by the whole and the chunked runs, so both are held to the same rows. Clauses that the
// sink took before an error are not compared.
void expect_case(const reader_case &c, byte_source &source) {
  recording_sink sink;
  dimacs_outcome outcome;
  dimacs_read(source, sink, &outcome);
  if (c.error != nullptr) {
    EXPECT_EQ(outcome.result, dimacs_result::invalid);
    EXPECT_STREQ(outcome.message, c.error);
    return;
  }
  // A failed ASSERT leaves only this function, so the caller's loop still goes on to the next row;
  // the message printed with it shows what the reader objected to.
  ASSERT_EQ(outcome.result, dimacs_result::formula) << outcome.message;
  EXPECT_EQ(sink.header_calls, 1);
  EXPECT_EQ(sink.header_var_n, c.var_n);
  EXPECT_EQ(sink.header_clause_n, c.clauses.size());
  EXPECT_EQ(sink.clauses, c.clauses);
  // The reader's own count is checked apart from the sink's list, as the two are kept
  // independently.
  EXPECT_EQ(outcome.clause_n, c.clauses.size());
}

TEST(dimacs_reader, gives_the_formula_or_the_error_of_each_input) {
  for (const reader_case &c : cases) {
    SCOPED_TRACE(c.what);
    memory_source source(c.input.data(), c.input.size());
    expect_case(c, source);
  }
}

TEST(dimacs_reader, gives_the_same_in_chunks_of_any_size) {
  // Size 1 puts a boundary between every two bytes. The larger sizes leave some tokens whole and
  // cut others: the three-byte mark at the start arrives as 2 and 1 bytes with size 2, and in one
  // piece with size 3.
  for (const size_t chunk : {1, 2, 3, 7}) {
    for (const reader_case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " +
                   std::to_string(chunk));
      chunked_source source(c.input, chunk);
      expect_case(c, source);
    }
  }
}

// A formula of the given clauses in the forms a clause line takes (signs,
// leading zeros, tokens of ten and more digits, every blank and line end,
// comment and blank lines, clauses over lines and several on a line), or,
// with a planted fault, one token of it replaced by a bad one.
std::string formula_text(std::mt19937 &random, uint32_t var_n,
                         const clauses_t &clauses, bool fault) {
  // Gives a number from 0 to n - 1. n must not be 0, as n - 1 would wrap to the largest size_t.
  const auto pick = [&random](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(random);
  };
  // Each entry holds at least one blank or line end, so neighbouring tokens cannot run together.
  // The two with a comment begin with a newline, to put the c at the start of a line, and end with
  // one, to keep the next token out of the comment.
  static const char *const separators[] = {" ",    "\t",      "  ",     "\n",
                                           "\r\n", "\r",      "\n\n",   " \n",
                                           "\v",   "\nc x\n", "\nc\r\n"};
  // Among these are near misses: the characters ':' and '/' lie directly beside the digits in
  // ASCII, and 1073741824 is one more than the largest variable. Which error results can depend on
  // where the token lands, so the test compares two readings instead of expecting a given text.
  static const char *const faults[] = {
      "x", "18a", "-",     "--1",  "99999999999", "0x1", "1073741824",
      "p", "a",   "1\xB9", "\xFF", "12:",         "9/"};
  size_t token_n = 0;
  // The closing 0 counts as a token too, so it can also be the one replaced: the clauses {1, 2}
  // and {} make 3 + 1 = 4 tokens.
  for (const auto &clause : clauses)
    token_n += clause.size() + 1;
  // SIZE_MAX matches no token index, so without a fault the text stays a valid formula.
  const size_t fault_at = fault ? pick(token_n) : SIZE_MAX;
  std::string text = "c " + std::to_string(var_n) + " variables\np cnf " +
                     std::to_string(var_n) + " " +
                     std::to_string(clauses.size()) + "\n";
  size_t token = 0;
  for (const auto &clause : clauses) {
    // The loop takes one turn more than the clause has literals, and that turn writes the closing
    // 0. The token index runs on across clauses, to match fault_at.
    for (size_t i = 0; i <= clause.size(); ++i, ++token) {
      const int lit = i < clause.size() ? clause[i] : 0;
      std::string word = std::to_string(lit < 0 ? -lit : lit);
      // One token in eight on average gets 0 to 11 leading zeros, one in eight a plus sign if it
      // is not negative, and the rest stay plain.
      switch (pick(8)) {
      case 0:
        word = std::string(pick(12), '0') + word;
        break;
      case 1:
        word = lit < 0 ? word : "+" + word;
        break;
      }
      // The minus goes on last, after any zeros, so -7 with two zeros becomes -007 and not 00-7.
      word = (lit < 0 ? "-" : "") + word;
      text += token == fault_at ? faults[pick(std::size(faults))] : word;
      // About one separator in three is drawn from the table. The last token gets one as well, so
      // the text may end with or without a line end.
      text += pick(3) == 0 ? separators[pick(std::size(separators))] : " ";
    }
  }
  return text;
}

// Reads each random text twice, once in one piece and once a byte at a time, and requires the same
// outcome. This covers faulty texts without having to know which error each should give.
TEST(dimacs_reader, reads_long_inputs_whole_as_byte_by_byte) {
  const uint32_t seed = 20261225;
  std::mt19937 random(seed);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " +
                 std::to_string(round));
    // Every fourth round uses the largest variable count, so that most literals have nine or ten
    // digits. Those rounds are even, hence free of planted faults; the others take 1 to 300
    // variables.
    const uint32_t var_n = round % 4 == 0
                               ? 1073741823u
                               : 1 + static_cast<uint32_t>(random() % 300);
    // There are 1 to 40 clauses of 0 to 5 literals. At least one clause is needed, as formula_text
    // picks the fault among the tokens and cannot pick from none.
    clauses_t clauses(1 + random() % 40);
    for (auto &clause : clauses) {
      clause.resize(random() % 6);
      for (int &lit : clause)
        lit = static_cast<int>(1 + random() % var_n) * (random() % 2 ? 1 : -1);
    }
    const std::string text =
        formula_text(random, var_n, clauses, round % 2 == 1);
    recording_sink whole_sink;
    recording_sink bytes_sink;
    dimacs_outcome whole;
    dimacs_outcome bytes;
    memory_source whole_source(text.data(), text.size());
    chunked_source bytes_source(text, 1);
    dimacs_read(whole_source, whole_sink, &whole);
    dimacs_read(bytes_source, bytes_sink, &bytes);
    SCOPED_TRACE(text);
    EXPECT_EQ(whole.result, bytes.result);
    EXPECT_STREQ(whole.message, bytes.message);
    EXPECT_EQ(whole.line, bytes.line);
    // Compared for faulty texts too: the clauses handed on before the fault must not depend on how
    // the input was cut.
    EXPECT_EQ(whole_sink.clauses, bytes_sink.clauses);
    // Agreement alone would also hold if both readings were wrong in the same way, so the
    // fault-free rounds are checked against the clauses the text was made from.
    if (round % 2 == 0) {
      EXPECT_EQ(whole_sink.clauses, clauses);
    }
  }
}

// Incremental CNF: the clauses and the queries between them, or the error.
struct incremental_case {
  const char *what;
  std::string input;
  clauses_t clauses;
  queries_t queries;
  const char *error; // the whole message, or null
};

// A query row gives the number of clauses before it, then its assumptions: {2, {3, -3, 3}} came
// after two clauses, with repeated and opposite literals kept as written. This header declares no
// counts, so literals are held to the solver's limit instead. In the row with a second header, the
// message names the kind that came first.
const incremental_case incremental_cases[] = {
    // Formulas
    {"a header alone", "p inccnf\n", {}, {}, nullptr},
    {"queries between clauses, each after the clauses before it",
     "p inccnf\n1 2 0\na -1 0\n-2 3 0\na 0\na 3 -3 3 0\n",
     {{1, 2}, {-2, 3}},
     {{1, {-1}}, {2, {}}, {2, {3, -3, 3}}},
     nullptr},
    {"clauses over lines and comments around queries",
     "c x\np inccnf\n1\n2 0 3 0\n\nc y\n  a 1 2 0\nc z\n",
     {{1, 2}, {3}},
     {{2, {1, 2}}},
     nullptr},
    {"every blank separates",
     "p\tinccnf \f\na\t1 \v -2\t0 \n",
     {},
     {{0, {1, -2}}},
     nullptr},
    {"CRLF and lone CR line ends",
     "p inccnf\r\na 1 0\r\n-1 0\ra 0\r",
     {{-1}},
     {{0, {1}}, {1, {}}},
     nullptr},
    {"the largest variable, in a clause and a query",
     "p inccnf\n-1073741823 0\na 1073741823 0\n",
     {{-1073741823}},
     {{1, {1073741823}}},
     nullptr},
    {"the last query without its newline",
     "p inccnf\n1 0\na -1 0",
     {{1}},
     {{1, {-1}}},
     nullptr},
    {"% ends the input", "p inccnf\na 1 0\n%\na x\n", {}, {{0, {1}}}, nullptr},
    // Errors
    {"a query before the header",
     "c x\na 1 0\np inccnf\n",
     {},
     {},
     "line 2: 'a' line before the 'p inccnf' header"},
    {"a query in a 'p cnf' formula",
     "p cnf 2 1\n1 2 0\na 1 0\n",
     {},
     {},
     "line 3: 'a' line in a 'p cnf' formula (assumptions need the header "
     "'p inccnf')"},
    {"a query inside a clause",
     "p inccnf\n1 2\na 1 0\n",
     {},
     {},
     "line 3: 'a' line inside the clause of line 2, which is not terminated "
     "by 0"},
    {"a query without its 0",
     "p inccnf\na 1 2\n-1 0\n",
     {},
     {},
     "line 2: 'a' line not terminated by 0"},
    {"a query without its 0 at the end",
     "p inccnf\n1 0\na 1 2",
     {},
     {},
     "line 3: 'a' line not terminated by 0"},
    {"text after the 0 of a query",
     "p inccnf\na 1 0 2 0\n",
     {},
     {},
     "line 2: text after the 0 that ends the 'a' line"},
    {"a glued to a literal",
     "p inccnf\na1 0\n",
     {},
     {},
     "line 2: 'a1' is not an integer"},
    {"a word among the assumptions",
     "p inccnf\na 1 x 0\n",
     {},
     {},
     "line 2: 'x' is not an integer"},
    {"a clause literal beyond the solver's limit",
     "p inccnf\n1073741824 0\n",
     {},
     {},
     "line 2: literal '1073741824' exceeds the solver's limit of 1073741823 "
     "variables"},
    {"an assumption beyond the solver's limit",
     "p inccnf\na -99999999999999999999999 0\n",
     {},
     {},
     "line 2: literal '-99999999999999999999999' exceeds the solver's limit "
     "of 1073741823 variables"},
    {"counts in the header",
     "p inccnf 3 2\n",
     {},
     {},
     "line 1: malformed header, expected 'p inccnf' with nothing after it"},
    {"a second header of either kind",
     "p inccnf\n1 0\np cnf 1 1\n",
     {},
     {},
     "line 3: second 'p inccnf' header (the first is on line 1)"},
    {"the last clause without its 0",
     "p inccnf\na 1 0\n1 2\n",
     {},
     {},
     "line 3: last clause is not terminated by 0"},
};

// Works as expect_case does, with the queries in place of the declared counts; for an error row
// the clauses and queries are not compared.
void expect_incremental_case(const incremental_case &c, byte_source &source) {
  recording_sink sink;
  dimacs_outcome outcome;
  dimacs_read(source, sink, &outcome);
  if (c.error != nullptr) {
    EXPECT_EQ(outcome.result, dimacs_result::invalid);
    EXPECT_STREQ(outcome.message, c.error);
    return;
  }
  ASSERT_EQ(outcome.result, dimacs_result::formula) << outcome.message;
  EXPECT_EQ(sink.header_calls, 1);
  EXPECT_TRUE(sink.incremental);
  EXPECT_EQ(sink.clauses, c.clauses);
  EXPECT_EQ(sink.queries, c.queries);
  EXPECT_EQ(outcome.clause_n, c.clauses.size());
  EXPECT_EQ(outcome.query_n, c.queries.size());
}

TEST(dimacs_reader, gives_the_clauses_and_queries_of_incremental_input) {
  // Here 0 stands for the whole input through memory_source, because chunked_source would hand out
  // nothing with a chunk of 0.
  for (const size_t chunk : {size_t{0}, size_t{1}, size_t{2}, size_t{5}}) {
    for (const incremental_case &c : incremental_cases) {
      SCOPED_TRACE(std::string(c.what) + ", chunks of " +
                   (chunk == 0 ? "all" : std::to_string(chunk)));
      if (chunk == 0) {
        memory_source source(c.input.data(), c.input.size());
        expect_incremental_case(c, source);
      } else {
        chunked_source source(c.input, chunk);
        expect_incremental_case(c, source);
      }
    }
  }
}

// The query is answered before the reader asks for more input, so that a
// query typed at a terminal is answered before the next line: a lone CR
// could be the first half of a CRLF that the next read completes.
TEST(dimacs_reader, hands_on_a_query_before_reading_past_its_line) {
  for (const char *input : {"p inccnf\n1 0\na -1 0\n", "p inccnf\ra -1 0\r"}) {
    SCOPED_TRACE(input);
    breaking_source source(input, byte_source::status::stopped);
    recording_sink sink;
    // Starts as true so that the test also fails if the query never reaches the sink and the
    // callback does not run.
    bool asked_first = true;
    // If broken is already set here, the reader called next() a second time before handing on the
    // query, though the first call had given it the complete line.
    sink.on_query = [&] { asked_first = source.broken; };
    dimacs_outcome outcome;
    dimacs_read(source, sink, &outcome);
    // The query was answered with go_on, so the reader then asks for more and meets the stopped
    // source.
    EXPECT_EQ(outcome.result, dimacs_result::stopped);
    EXPECT_FALSE(asked_first);
    ASSERT_EQ(sink.queries.size(), 1u);
    EXPECT_EQ(sink.queries[0].assumptions, std::vector<int>{-1});
  }
}

TEST(dimacs_reader, ends_where_the_sink_refuses_or_stops_a_query) {
  const std::string input = "p inccnf\n1 0\na 1 0\n\na -1 0\n2 0\na 2 0\n";
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "refuse");
    recording_sink sink;
    (stop ? sink.stop_after_query : sink.refuse_query_at) = 1;
    memory_source source(input.data(), input.size());
    dimacs_outcome outcome;
    dimacs_read(source, sink, &outcome);
    EXPECT_EQ(sink.clauses, (clauses_t{{1}}));
    // A stop ends after the first query and is no error, so no line is reported. A refusal of the
    // second query is an error of the input and names its line.
    if (stop) {
      EXPECT_EQ(outcome.result, dimacs_result::stopped);
      EXPECT_EQ(outcome.line, 0u);
      EXPECT_EQ(sink.queries, (queries_t{{1, {1}}}));
    } else {
      EXPECT_EQ(outcome.result, dimacs_result::invalid);
      EXPECT_STREQ(outcome.message, "line 5: query refused");
      EXPECT_EQ(sink.queries, (queries_t{{1, {1}}}));
    }
  }
}

TEST(dimacs_reader, fails_early_on_endless_input) {
  struct endless_case {
    const char *what;
    const char *prefix;
    std::string pattern;
    // Only the start of the message is compared, which leaves open how much of an endless token is
    // quoted.
    const char *error_start;
  };
  // The zero byte is built with a count because a string made from the literal "\0" would be
  // empty, and endless_source could not fill its buffer with it.
  const endless_case endless[] = {
      {"zero bytes", "", std::string(1, '\0'), "line 1: clause data before"},
      {"random-looking bytes", "", "\x93\x11Zq\xfe\x02", "line 1: clause data"},
      {"one endless token", "p cnf 3 1\n", "z", "line 2: 'zzzz"},
      {"one endless number", "p cnf 3 1\n", "7", "line 2: literal '7777"},
      {"an endless header", "p cnf ", "9", "line 1: malformed header"},
      {"an endless header word", "p ", "c", "line 1: malformed header"},
  };
  for (const endless_case &c : endless) {
    SCOPED_TRACE(c.what);
    endless_source source(c.prefix, c.pattern);
    recording_sink sink;
    dimacs_outcome outcome;
    dimacs_read(source, sink, &outcome);
    EXPECT_EQ(outcome.result, dimacs_result::invalid);
    // With a start position of 0, rfind can match only at the very beginning, so this tests for a
    // prefix.
    EXPECT_EQ(std::string(outcome.message).rfind(c.error_start, 0), 0u)
        << outcome.message;
    // One-byte patterns fill buffers of exactly 4096 bytes, so they may take two reads. The
    // six-byte pattern gives 683 * 6 = 4098 bytes a read, so for it the error must come within the
    // first.
    EXPECT_LE(source.handed, 8192u);
  }
}

TEST(dimacs_reader, reports_a_failing_or_stopped_source_not_the_cut) {
  for (const auto end :
       {byte_source::status::failed, byte_source::status::stopped}) {
    // Cut inside a clause and short of the declared count: the parse
    // alone would blame the input.
    breaking_source source("p cnf 3 3\n1 2 0\n-1 ", end);
    recording_sink sink;
    dimacs_outcome outcome;
    dimacs_read(source, sink, &outcome);
    // The failed source's own message is passed on as it is, without a line number, since the
    // fault does not lie in the text.
    if (end == byte_source::status::failed) {
      EXPECT_EQ(outcome.result, dimacs_result::unreadable);
      EXPECT_STREQ(outcome.message, "cannot read: broken pipe");
    } else {
      EXPECT_EQ(outcome.result, dimacs_result::stopped);
    }
    // The clause that was complete before the break has been handed on; the open one holding -1
    // has not.
    EXPECT_EQ(sink.clauses, (clauses_t{{1, 2}}));
  }
}

TEST(dimacs_reader, puts_the_line_before_a_sink_refusal) {
  const std::string input = "c x\np cnf 2 2\n1 0\n\n2 0\n";
  for (const std::string &header_input :
       {input, std::string("c x\np inccnf\n1 0\n")}) {
    recording_sink sink;
    sink.refuse_header = true;
    memory_source source(header_input.data(), header_input.size());
    dimacs_outcome outcome;
    dimacs_read(source, sink, &outcome);
    EXPECT_EQ(outcome.result, dimacs_result::invalid);
    EXPECT_STREQ(outcome.message, "line 2: header refused");
    // A refused header must end the reading at once, before the clause on the next line.
    EXPECT_TRUE(sink.clauses.empty());
  }
  {
    recording_sink sink;
    sink.refuse_clause_at = 1;
    memory_source source(input.data(), input.size());
    dimacs_outcome outcome;
    dimacs_read(source, sink, &outcome);
    EXPECT_EQ(outcome.result, dimacs_result::invalid);
    EXPECT_STREQ(outcome.message, "line 5: clause refused");
  }
}

TEST(dimacs_reader, reports_memory_it_cannot_get_for_a_clause_or_query) {
  // The reader must need a second allocation for the second countdown to matter. By the expected
  // message the first holds 64 literals, so 100 of them are enough.
  std::string literals;
  for (int i = 0; i < 100; ++i)
    literals += "1 ";
  const struct {
    std::string input;
    const char *what;
  } inputs[] = {{"p cnf 3 1\n" + literals + "0\n", "a clause"},
                {"p inccnf\na " + literals + "0\n", "an 'a' line"}};
  for (const auto &in : inputs) {
    // With 0 the first allocation fails, before any literal is stored. With 1 the first succeeds
    // and the next fails, when the 65th literal needs room.
    for (const long countdown : {0L, 1L}) {
      SCOPED_TRACE(std::string(in.what) + ", " + std::to_string(countdown));
      cli_alloc_fail_countdown = countdown;
      recording_sink sink;
      memory_source source(in.input.data(), in.input.size());
      dimacs_outcome outcome;
      dimacs_read(source, sink, &outcome);
      // Reset right after the read and before the checks, because the countdown is a global that
      // would otherwise carry over into whatever runs next.
      cli_alloc_fail_countdown = -1;
      // Running out of memory is reported as invalid, with the line being read, and not as
      // unreadable, which is the result for a source that fails.
      EXPECT_EQ(outcome.result, dimacs_result::invalid);
      EXPECT_EQ(std::string(outcome.message),
                std::string("line 2: out of memory reading ") + in.what +
                    (countdown == 0 ? " (0 literals so far)"
                                    : " (64 literals so far)"));
    }
  }
}

} // namespace
