// The DIMACS CNF reader: bytes in, a header and clauses out (and, for
// incremental CNF, the queries between them), or an error with its line
// number. It reads as a stream, one chunk at a time, keeps no
// more than the clause it is reading and stops at the first token that
// cannot belong to a formula, so that neither a huge file nor endless
// garbage costs memory or time before the error.
//
// The format: comment lines ('c' first on the line) and blank lines may
// stand anywhere; one "p cnf V C" header precedes every clause; a clause may
// run over several lines and several may share one, each ended by 0. Every
// literal is checked against V and the clause count against C, so the
// clauses handed on are exactly the formula the header describes. Lines end
// in LF, CRLF or a lone CR; a UTF-8 byte-order mark may open the input; a
// line that starts with '%' ends the formula (SATLIB's uf and uuf files
// close with "%" and "0", which belong to no clause).
//
// Incremental CNF has the header "p inccnf" with nothing after it: no
// counts, the variables are those the literals name (up to the solver's
// limit), and besides clauses it has "a L1 ... Lk 0" lines, each one query:
// a solve under the assumptions L1 ... Lk with every clause before it. An
// "a" line holds its literals and their 0 and nothing more; it may not
// stand inside an open clause.
#ifndef TOVRA_CLI_DIMACS_READER_H
#define TOVRA_CLI_DIMACS_READER_H

#include <cstddef>
#include <cstdint>

#include "sat.h"

// Where the bytes come from: a file, a decompressor, a buffer in a test.
class byte_source {
public:
  enum class status { more, end, failed, stopped };
  // Points *bytes at the next run of input and returns its length, at least
  // 1 while status() is more; 0 once the input is over or cannot go on.
  virtual size_t next(const unsigned char **bytes) = 0;
  virtual status state() const = 0;
  // Why the source failed, for the user; meaningful only in that state.
  virtual const char *message() const = 0;

protected:
  ~byte_source() = default;
};

// A whole input already in memory, handed over as one chunk.
class memory_source final : public byte_source {
public:
  memory_source(const void *bytes, size_t n)
      : bytes_(static_cast<const unsigned char *>(bytes)), n_(n) {}
  size_t next(const unsigned char **bytes) override;
  status state() const override { return status::end; }
  const char *message() const override { return ""; }

private:
  const unsigned char *bytes_;
  size_t n_;
};

// Room for any message the reader or a sink gives, the line number included.
constexpr size_t DIMACS_MESSAGE_SIZE = 256;

// What the reader hands the formula to. A callback that returns false stops
// the reading; it has then written its reason into message (the reader puts
// the line number in front).
class dimacs_sink {
public:
  // Once, before any clause: header for "p cnf V C", incremental_header for
  // "p inccnf". A sink for plain CNF alone leaves the second as it is, which
  // refuses the input.
  virtual bool header(uint32_t var_n, uint64_t clause_n, char *message) = 0;
  virtual bool incremental_header(char *message);
  // Once per clause in file order, the literals in file order and in the
  // solver's encoding (2 * var + 1 when positive), valid during the call.
  virtual bool clause(uint32_t n, const SAT_lit *lits, char *message) = 0;
  // Once per "a" line, after every clause before it, the assumptions as a
  // clause's literals are given. The sink answers the query here, so
  // besides going on or refusing it may end the reading the way a stopped
  // source does (a signal or a limit cut its solve short): the outcome is
  // then stopped.
  enum class reply { go_on, refuse, stop };
  virtual reply assumptions(uint32_t n, const SAT_lit *lits, char *message);

protected:
  ~dimacs_sink() = default;
};

enum class dimacs_result {
  formula,    // the whole formula reached the sink
  invalid,    // malformed input or a sink's refusal: message has "line N: ..."
  unreadable, // the source failed: message has its reason
  stopped,    // the source or the sink was asked to stop (a signal, a limit)
};

struct dimacs_outcome {
  dimacs_result result;
  uint64_t clause_n;       // clauses handed to the sink
  uint64_t query_n;        // "a" lines handed to the sink
  unsigned long long line; // line of the error, 0 unless invalid
  char message[DIMACS_MESSAGE_SIZE];
};

// Reads the whole input; source and sink stay the caller's.
void dimacs_read(byte_source &source, dimacs_sink &sink,
                 dimacs_outcome *outcome);

#endif
