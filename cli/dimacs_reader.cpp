// The reader works on the source's chunks through a cursor (p_, end_): peek
// gives the byte under it, refilling when the chunk is used up, and skip
// moves past a byte that peek has shown. Nothing is read ahead of the token
// being looked at, so an error stops the reading where it is found.
#include "dimacs_reader.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "alloc.h"

bool dimacs_sink::incremental_header(char *message) {
  std::snprintf(message, DIMACS_MESSAGE_SIZE,
                "incremental CNF ('p inccnf') is not read here");
  return false;
}

// Never called: without an incremental header there are no queries.
dimacs_sink::reply dimacs_sink::assumptions(uint32_t, const SAT_lit *,
                                            char *message) {
  std::snprintf(message, DIMACS_MESSAGE_SIZE,
                "incremental CNF ('p inccnf') is not read here");
  return reply::refuse;
}

size_t memory_source::next(const unsigned char **bytes) {
  const size_t n = n_;
  *bytes = bytes_;
  n_ = 0;
  return n;
}

namespace {

constexpr int END = -1;

// Errors quote the offending token; a megabyte of garbage on one line
// should not end up on the terminal, nor be read to find its end.
constexpr size_t TOKEN_QUOTE_MAX = 40;

const unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

// The digits at p, at most LITERAL_FAST_DIGITS of them, as a number in
// *value; returns the end of those digits. The caller guarantees that
// many bytes and one more. Eight bytes at a time on little-endian machines:
// a literal of up to 7 digits takes no branch per digit.
const unsigned char *digits_read(const unsigned char *p, uint64_t *value);

// The fast path of the clause reader takes literals of up to this many
// digits: enough for every variable the solver allows, and too few to
// overflow 64 bits before the comparison with the limit.
constexpr ptrdiff_t LITERAL_FAST_DIGITS = 10;
// The bytes it needs ahead of the cursor: a sign, the digits, the one
// after them that must end the token.
constexpr ptrdiff_t LITERAL_FAST_WINDOW = LITERAL_FAST_DIGITS + 2;

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool is_line_end(int c) { return c == '\n' || c == '\r' || c == END; }

bool is_token_end(int c) { return is_blank(c) || is_line_end(c); }

const unsigned char *digits_read(const unsigned char *p, uint64_t *value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t ONES = 0x0101010101010101u;
  uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  // The high bit of each byte that is no digit: above '9' (adding 0x46
  // reaches 0x80), below '0' (subtracting 0x30 borrows) or not ASCII. A
  // carry or borrow runs only towards later bytes, so the first marked
  // byte is the first that is no digit; the later ones do not matter.
  const uint64_t no_digit =
      ((word + 0x46 * ONES) | (word - 0x30 * ONES) | word) & (0x80 * ONES);
  if (no_digit != 0) {
    const auto n = static_cast<unsigned>(__builtin_ctzll(no_digit)) / 8;
    if (n == 0) {
      *value = 0;
      return p;
    }
    // The n digit values in the top bytes, zeros below them, the first
    // digit in the lowest of them: then pairs, fours and eights combine
    // as the digits of one number.
    uint64_t v = (word - 0x30 * ONES) << (8 * (8 - n));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
    *value = v;
    return p + n;
  }
#endif
  const unsigned char *q = p;
  uint64_t v = 0;
  while (static_cast<unsigned>(*q - '0') < 10 && q - p < LITERAL_FAST_DIGITS)
    v = v * 10 + static_cast<unsigned>(*q++ - '0');
  *value = v;
  return q;
}

enum class number_status { ok, not_number, too_large };

// What the header said, once there is one.
enum class header_kind { none, cnf, inccnf };

class reader {
public:
  reader(byte_source &source, dimacs_sink &sink, dimacs_outcome *outcome)
      : source_(source), sink_(sink), out_(outcome) {}
  ~reader() { std::free(lits_); }
  reader(const reader &) = delete;
  reader &operator=(const reader &) = delete;

  void run() {
    if (!byte_order_mark_skip())
      return;
    while (peek() != END && !formula_ended_) {
      ++line_;
      if (!line_read())
        return;
    }
    end_check();
  }

private:
  int peek() { return p_ != end_ ? *p_ : refill(); }
  void skip() { ++p_; }

  int refill() {
    if (exhausted_)
      return END;
    // A token that runs into the next chunk keeps its first bytes for the
    // error message; the chunk they are in is about to go.
    if (token_start_ != nullptr) {
      quote_append(token_start_, static_cast<size_t>(end_ - token_start_));
      token_start_ = nullptr;
    }
    const unsigned char *bytes = nullptr;
    const size_t n = source_.next(&bytes);
    if (n == 0) {
      exhausted_ = true;
      p_ = end_ = nullptr;
      return END;
    }
    p_ = bytes;
    end_ = bytes + n;
    if (in_token_)
      token_start_ = p_;
    return *p_;
  }

  // A partial mark is no mark: its first byte starts a line that is no
  // comment and no header, which is an error however it goes on.
  bool byte_order_mark_skip() {
    if (peek() != BYTE_ORDER_MARK[0])
      return true;
    for (const unsigned char byte : BYTE_ORDER_MARK) {
      if (peek() != byte) {
        line_ = 1;
        return fail("clause data before the 'p cnf' header");
      }
      skip();
    }
    return true;
  }

  int blanks_skip() {
    int c = peek();
    while (is_blank(c)) {
      skip();
      c = peek();
    }
    return c;
  }

  // A lone CR ends a line as LF does; CRLF is one line end.
  void line_end_skip() {
    const int c = peek();
    if (c == END)
      return;
    skip();
    if (c == '\r' && peek() == '\n')
      skip();
  }

  void line_rest_skip() {
    int c = peek();
    while (!is_line_end(c)) {
      skip();
      c = peek();
    }
    line_end_skip();
  }

  bool line_read() {
    const int c = blanks_skip();
    if (is_line_end(c)) {
      line_end_skip();
      return true;
    }
    if (c == 'c') {
      line_rest_skip();
      return true;
    }
    if (c == '%') {
      formula_ended_ = true;
      return true;
    }
    // "p" and "a" start a header and an assumption line as tokens of their
    // own; glued to more they are a token that is no number.
    if (c == 'p' || c == 'a') {
      token_begin();
      skip();
      if (is_token_end(peek())) {
        token_done();
        return c == 'p' ? header_read() : assumption_line_read();
      }
    }
    if (kind_ == header_kind::none)
      return fail("clause data before the 'p cnf' header");
    if (c == 'p' || c == 'a')
      return token_fail(number_status::not_number);
    return clause_tokens_read();
  }

  // "p" has been read. Any deviation from "p cnf V C" or "p inccnf" on
  // this line fails at once, without reading the rest of the line.
  bool header_read() {
    if (kind_ != header_kind::none)
      return fail("second %s header (the first is on line %llu)", header_name(),
                  header_line_);
    header_line_ = line_;
    kind_ = header_word_read();
    if (kind_ == header_kind::inccnf)
      return incremental_header_read();
    uint64_t var_n = 0;
    uint64_t clause_n = 0;
    if (kind_ == header_kind::none || !header_count_read(&var_n) ||
        !header_count_read(&clause_n) || !is_line_end(blanks_skip()))
      return fail("malformed header, expected 'p cnf VARIABLES CLAUSES' "
                  "with two non-negative numbers");
    line_end_skip();
    if (var_n > SAT_VAR_MAX)
      return fail("%llu variables, more than the solver's limit of %u",
                  static_cast<unsigned long long>(var_n),
                  static_cast<unsigned>(SAT_VAR_MAX));
    var_n_ = static_cast<uint32_t>(var_n);
    clause_n_declared_ = clause_n;
    char refusal[DIMACS_MESSAGE_SIZE] = "";
    if (!sink_.header(var_n_, clause_n_declared_, refusal))
      return fail("%s", refusal);
    return true;
  }

  bool incremental_header_read() {
    if (!is_line_end(blanks_skip()))
      return fail("malformed header, expected 'p inccnf' with nothing after "
                  "it");
    line_end_skip();
    char refusal[DIMACS_MESSAGE_SIZE] = "";
    if (!sink_.incremental_header(refusal))
      return fail("%s", refusal);
    return true;
  }

  // The format word after "p", a token of its own; none for any other.
  header_kind header_word_read() {
    if (!is_blank(peek()))
      return header_kind::none;
    blanks_skip();
    const bool incremental = peek() == 'i';
    for (const char *letter = incremental ? "inccnf" : "cnf"; *letter != '\0';
         ++letter) {
      if (peek() != *letter)
        return header_kind::none;
      skip();
    }
    if (!is_token_end(peek()))
      return header_kind::none;
    return incremental ? header_kind::inccnf : header_kind::cnf;
  }

  const char *header_name() const {
    return kind_ == header_kind::inccnf ? "'p inccnf'" : "'p cnf'";
  }

  bool header_count_read(uint64_t *count) {
    if (is_line_end(blanks_skip()))
      return false;
    bool negative = false;
    return number_read(UINT64_MAX, &negative, count) == number_status::ok &&
           !negative;
  }

  // Reads an optional sign and decimal digits up to the end of the token.
  // Each digit is checked against limit before it is added, so a huge
  // number is reported as too large and never wraps around to a small,
  // plausible one. Any other character makes the token no number; it stops
  // the reading there. A number known to be too large is read on only as
  // far as an error message quotes it.
  number_status number_read(uint64_t limit, bool *negative, uint64_t *value) {
    int c = peek();
    *negative = c == '-';
    size_t length = 0;
    if (c == '-' || c == '+') {
      skip();
      c = peek();
      length = 1;
    }
    const uint64_t tenth = limit / 10;
    const auto last_digit = static_cast<unsigned>(limit % 10);
    uint64_t magnitude = 0;
    bool digits = false;
    bool too_large = false;
    while (c >= '0' && c <= '9') {
      const auto digit = static_cast<unsigned>(c - '0');
      if (magnitude > tenth || (magnitude == tenth && digit > last_digit))
        too_large = true;
      else
        magnitude = magnitude * 10 + digit;
      digits = true;
      skip();
      c = peek();
      if (++length > TOKEN_QUOTE_MAX && too_large)
        return number_status::too_large;
    }
    if (!digits || !is_token_end(c))
      return number_status::not_number;
    *value = magnitude;
    return too_large ? number_status::too_large : number_status::ok;
  }

  bool clause_tokens_read() {
    for (;;) {
      if (!literals_fast_read())
        return false;
      if (is_line_end(blanks_skip()))
        break;
      if (!literal_read())
        return false;
    }
    line_end_skip();
    return true;
  }

  // The common literal straight from the chunk: an optional '-', at most
  // LITERAL_FAST_DIGITS digits and a blank or line end after them, all in
  // the chunk, so no refill can come between. Reads such literals (and the
  // blanks and plain line breaks between them) as literal_read and
  // line_read would, and stops, the cursor before it, at anything else: a
  // line end before another kind of line, a CR, a token near the chunk's
  // end, a '+', a longer or bad token, a literal beyond the limit. The
  // careful readers then take it, with the error message when there is one.
  bool literals_fast_read() {
    const uint64_t limit =
        kind_ == header_kind::inccnf ? uint64_t{SAT_VAR_MAX} : var_n_;
    // In locals: a store of a literal could alias the members.
    const unsigned char *p = p_;
    const unsigned char *const end = end_;
    SAT_lit *lits = lits_;
    uint32_t lits_n = lits_n_;
    const uint32_t lits_size = lits_size_;
    for (;;) {
      while (p != end && is_blank(*p))
        ++p;
      if (end - p < LITERAL_FAST_WINDOW)
        break;
      // An LF followed by a sign or a digit starts a line that line_read
      // would hand straight back here: only the count goes on.
      if (*p == '\n' &&
          (p[1] == '-' || static_cast<unsigned>(p[1] - '0') < 10)) {
        ++p;
        ++line_;
        continue;
      }
      const bool negative = *p == '-';
      const unsigned char *const digits = p + (negative ? 1 : 0);
      uint64_t var = 0;
      const unsigned char *const q = digits_read(digits, &var);
      if (q == digits || !is_token_end(*q) || var > limit)
        break;
      p = q;
      if (var == 0) {
        p_ = p;
        lits_n_ = lits_n;
        if (!clause_end())
          return false;
        lits_n = 0;
        continue;
      }
      if (lits_n == 0 && clause_line_ == 0)
        clause_line_ = line_;
      if (lits_n == lits_size) {
        // The careful reader grows the buffer.
        p = digits - (negative ? 1 : 0);
        break;
      }
      lits[lits_n++] = static_cast<SAT_lit>(2 * static_cast<SAT_lit>(var) +
                                            (negative ? 0u : 1u));
    }
    p_ = p;
    lits_n_ = lits_n;
    return true;
  }

  bool literal_read() {
    bool ended = false;
    if (!literal_token_read(&ended))
      return false;
    if (ended)
      return clause_end();
    if (clause_line_ == 0)
      clause_line_ = line_;
    return true;
  }

  // Reads one literal into lits_; *ended when it is the closing 0. Without
  // a count in the header the limit is the solver's.
  bool literal_token_read(bool *ended) {
    token_begin();
    bool negative = false;
    uint64_t var = 0;
    const uint64_t limit =
        kind_ == header_kind::inccnf ? uint64_t{SAT_VAR_MAX} : var_n_;
    const number_status status = number_read(limit, &negative, &var);
    if (status != number_status::ok)
      return token_fail(status);
    token_done();
    *ended = var == 0;
    if (*ended)
      return true;
    if (lits_n_ == lits_size_ && !lits_grow())
      return false;
    lits_[lits_n_++] = static_cast<SAT_lit>(2 * static_cast<SAT_lit>(var) +
                                            (negative ? 0u : 1u));
    return true;
  }

  // "a" has been read: the assumptions up to their 0, which ends the line.
  // The sink has the query before the line end is read, so that a query
  // typed at a terminal is answered before the reader waits for more.
  bool assumption_line_read() {
    if (kind_ == header_kind::none)
      return fail("'a' line before the 'p inccnf' header");
    if (kind_ == header_kind::cnf)
      return fail("'a' line in a 'p cnf' formula (assumptions need the "
                  "header 'p inccnf')");
    if (clause_line_ != 0)
      return fail("'a' line inside the clause of line %llu, which is not "
                  "terminated by 0",
                  clause_line_);
    in_assumptions_ = true;
    for (bool ended = false; !ended;) {
      if (is_line_end(blanks_skip()))
        return fail("'a' line not terminated by 0");
      if (!literal_token_read(&ended))
        return false;
    }
    in_assumptions_ = false;
    if (!is_line_end(blanks_skip()))
      return fail("text after the 0 that ends the 'a' line");
    char refusal[DIMACS_MESSAGE_SIZE] = "";
    const dimacs_sink::reply reply = sink_.assumptions(lits_n_, lits_, refusal);
    lits_n_ = 0;
    if (reply == dimacs_sink::reply::refuse)
      return fail("%s", refusal);
    ++query_n_;
    if (reply == dimacs_sink::reply::stop) {
      out_->result = dimacs_result::stopped;
      std::snprintf(out_->message, sizeof out_->message, "stopped");
      return false;
    }
    line_end_skip();
    return true;
  }

  bool lits_grow() {
    const char *const what = in_assumptions_ ? "an 'a' line" : "a clause";
    // The solver counts a clause's literals in 32 bits.
    if (lits_size_ == UINT32_MAX)
      return fail("%s with more than 4294967295 literals", what);
    const uint64_t grown = lits_size_ == 0 ? 64 : 2 * uint64_t{lits_size_};
    const auto size =
        static_cast<uint32_t>(grown > UINT32_MAX ? UINT32_MAX : grown);
    void *const block = cli_realloc(lits_, size * sizeof(SAT_lit));
    if (block == nullptr)
      return fail("out of memory reading %s (%u literals so far)", what,
                  lits_n_);
    lits_ = static_cast<SAT_lit *>(block);
    lits_size_ = size;
    return true;
  }

  bool clause_end() {
    if (kind_ == header_kind::cnf && clause_n_ == clause_n_declared_)
      return fail("more clauses than the %llu of the header",
                  static_cast<unsigned long long>(clause_n_declared_));
    // Only a refusing sink writes here: clearing the whole buffer for each
    // clause costs as much as reading a short clause.
    char refusal[DIMACS_MESSAGE_SIZE];
    refusal[0] = '\0';
    if (!sink_.clause(lits_n_, lits_, refusal))
      return fail("%s", refusal);
    ++clause_n_;
    lits_n_ = 0;
    clause_line_ = 0;
    return true;
  }

  void end_check() {
    if (kind_ == header_kind::none) {
      fail("no 'p cnf' header");
    } else if (clause_line_ != 0) {
      line_ = clause_line_;
      fail("last clause is not terminated by 0");
    } else if (kind_ == header_kind::cnf && clause_n_ != clause_n_declared_) {
      fail("the header declares %llu clauses, the input has %llu",
           static_cast<unsigned long long>(clause_n_declared_),
           static_cast<unsigned long long>(clause_n_));
    } else if (!source_failed()) {
      out_->result = dimacs_result::formula;
      out_->clause_n = clause_n_;
      out_->query_n = query_n_;
    }
  }

  // The token under the cursor, for the error message that may follow.
  void token_begin() {
    in_token_ = true;
    token_start_ = p_;
    quote_n_ = 0;
  }
  void token_done() {
    in_token_ = false;
    token_start_ = nullptr;
  }

  void quote_append(const unsigned char *bytes, size_t n) {
    const size_t room = TOKEN_QUOTE_MAX + 1 - quote_n_;
    const size_t taken = n < room ? n : room;
    std::memcpy(quote_ + quote_n_, bytes, taken);
    quote_n_ += taken;
  }

  // Reads the rest of the token as far as the message shows it.
  bool token_fail(number_status status) {
    if (token_start_ != nullptr)
      quote_append(token_start_, static_cast<size_t>(p_ - token_start_));
    token_done();
    for (int c = peek(); !is_token_end(c) && quote_n_ <= TOKEN_QUOTE_MAX;
         c = peek()) {
      quote_[quote_n_++] = static_cast<unsigned char>(c);
      skip();
    }
    // A binary file fed in by mistake should not put control bytes on the
    // terminal, so anything unprintable shows as '?'.
    char text[TOKEN_QUOTE_MAX + 8];
    size_t n = 0;
    text[n++] = '\'';
    for (size_t i = 0; i < quote_n_ && i < TOKEN_QUOTE_MAX; ++i)
      text[n++] = quote_[i] >= 0x20 && quote_[i] < 0x7F
                      ? static_cast<char>(quote_[i])
                      : '?';
    std::strcpy(text + n, quote_n_ > TOKEN_QUOTE_MAX ? "...'" : "'");
    if (status == number_status::not_number)
      return fail("%s is not an integer", text);
    if (kind_ == header_kind::inccnf)
      return fail("literal %s exceeds the solver's limit of %u variables", text,
                  static_cast<unsigned>(SAT_VAR_MAX));
    return fail("literal %s exceeds the %u variables of the header", text,
                var_n_);
  }

  // The input broke off or was stopped: whatever the parse made of its
  // sudden end is not the reason to give.
  bool source_failed() {
    if (!exhausted_ || source_.state() == byte_source::status::end)
      return false;
    const bool stopped = source_.state() == byte_source::status::stopped;
    out_->result = stopped ? dimacs_result::stopped : dimacs_result::unreadable;
    out_->line = 0;
    std::snprintf(out_->message, sizeof out_->message, "%s",
                  stopped ? "stopped" : source_.message());
    return true;
  }

  __attribute__((format(printf, 2, 3))) bool fail(const char *format, ...) {
    if (source_failed())
      return false;
    // Room for "line N: " in front.
    char text[DIMACS_MESSAGE_SIZE - 32];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // An empty input has no line 1, but "line 0" would read as a bug.
    out_->line = line_ > 1 ? line_ : 1;
    out_->result = dimacs_result::invalid;
    std::snprintf(out_->message, sizeof out_->message, "line %llu: %s",
                  out_->line, text);
    return false;
  }

  byte_source &source_;
  dimacs_sink &sink_;
  dimacs_outcome *out_;

  const unsigned char *p_ = nullptr; // cursor in the current chunk
  const unsigned char *end_ = nullptr;
  bool exhausted_ = false;     // the source has no more chunks
  bool formula_ended_ = false; // a '%' line was read

  bool in_token_ = false; // a token is being read (for its error message)
  const unsigned char *token_start_ = nullptr;    // its start in this chunk
  unsigned char quote_[TOKEN_QUOTE_MAX + 1] = {}; // its bytes before that
  size_t quote_n_ = 0;

  unsigned long long line_ = 0; // current line, from 1
  header_kind kind_ = header_kind::none;
  unsigned long long header_line_ = 0; // 0 until the header is read
  unsigned long long clause_line_ = 0; // line of the open clause, 0 if none
  uint32_t var_n_ = 0;
  uint64_t clause_n_declared_ = 0;
  uint64_t clause_n_ = 0; // clauses handed on
  uint64_t query_n_ = 0;  // "a" lines handed on

  SAT_lit *lits_ = nullptr;     // the open clause or "a" line, in file order
  bool in_assumptions_ = false; // lits_ holds an "a" line
  uint32_t lits_n_ = 0;
  uint32_t lits_size_ = 0;
};

} // namespace

void dimacs_read(byte_source &source, dimacs_sink &sink,
                 dimacs_outcome *outcome) {
  outcome->result = dimacs_result::invalid;
  outcome->clause_n = 0;
  outcome->query_n = 0;
  outcome->line = 0;
  outcome->message[0] = '\0';
  reader(source, sink, outcome).run();
}
