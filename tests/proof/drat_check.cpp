// The checker keeps the top-level assignment (the units and what they
// propagate) from step to step, so that checking a clause costs only the
// propagation its negation starts. A deletion of a clause that justifies
// part of that assignment marks it stale; it is then rebuilt from the units
// before the next check, which keeps deletions cheap when a simplification
// removes many clauses at once.
#include "drat_check.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

namespace drat {
namespace {

constexpr uint32_t NO_REASON = UINT32_MAX;

uint32_t index_of(int lit) {
  const uint32_t var = static_cast<uint32_t>(lit < 0 ? -lit : lit);
  return 2 * var + (lit < 0 ? 1 : 0);
}

std::string text_of(const clause &c) {
  std::ostringstream out;
  for (int lit : c)
    out << lit << ' ';
  out << '0';
  return out.str();
}

struct stored {
  std::vector<uint32_t> lits; // watches in lits[0] and lits[1]
  bool active;
};

class checker {
public:
  explicit checker(uint32_t var_n)
      : value_(2 * static_cast<size_t>(var_n) + 2, 0),
        reason_(static_cast<size_t>(var_n) + 1, NO_REASON),
        watches_(2 * static_cast<size_t>(var_n) + 2) {}

  void add(const clause &c);
  bool remove(const clause &c);
  bool implied(const clause &c);

private:
  int value(uint32_t l) const { return value_[l]; }
  void assign(uint32_t l, uint32_t reason);
  bool propagate();
  void undo_to(size_t n);
  bool justifies_top_level(uint32_t id) const;
  void rebuild();

  std::vector<int8_t> value_;    // per literal: 1 true, -1 false, 0 neither
  std::vector<uint32_t> reason_; // per variable, while assigned
  std::vector<uint32_t> trail_;
  size_t head_ = 0;  // next trail literal to propagate
  size_t top_n_ = 0; // top-level part of the trail
  std::vector<stored> clauses_;
  std::vector<std::vector<uint32_t>> watches_; // ids per literal; lazy
  std::vector<uint32_t> units_;                // ids of one-literal clauses
  std::map<std::vector<uint32_t>, std::vector<uint32_t>> by_key_;
  uint32_t empty_n_ = 0;      // empty clauses present
  bool inconsistent_ = false; // the top level has a conflict
  bool stale_ = false;        // the top level lost a justification
};

// Sorted, duplicates removed: the form under which deletions find clauses.
std::vector<uint32_t> key_of(const clause &c) {
  std::vector<uint32_t> key;
  for (int lit : c)
    key.push_back(index_of(lit));
  std::sort(key.begin(), key.end());
  key.erase(std::unique(key.begin(), key.end()), key.end());
  return key;
}

bool tautology(const std::vector<uint32_t> &key) {
  for (size_t i = 1; i < key.size(); ++i)
    if ((key[i] ^ 1u) == key[i - 1])
      return true;
  return false;
}

void checker::assign(uint32_t l, uint32_t reason) {
  value_[l] = 1;
  value_[l ^ 1u] = -1;
  reason_[l >> 1] = reason;
  trail_.push_back(l);
}

// Two watched literals; the watch lists drop deleted clauses when they meet
// them. On a conflict the lists stay complete and true is returned.
bool checker::propagate() {
  while (head_ < trail_.size()) {
    const uint32_t f = trail_[head_++] ^ 1u;
    std::vector<uint32_t> &list = watches_[f];
    size_t j = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const uint32_t id = list[i];
      stored &c = clauses_[id];
      if (!c.active)
        continue;
      std::vector<uint32_t> &L = c.lits;
      if (L[0] == f)
        std::swap(L[0], L[1]);
      if (value(L[0]) == 1) {
        list[j++] = id;
        continue;
      }
      size_t r = 2;
      while (r < L.size() && value(L[r]) == -1)
        ++r;
      if (r < L.size()) {
        std::swap(L[1], L[r]);
        watches_[L[1]].push_back(id);
        continue;
      }
      list[j++] = id;
      if (value(L[0]) == 0) {
        assign(L[0], id);
        continue;
      }
      for (++i; i < list.size(); ++i)
        list[j++] = list[i];
      list.resize(j);
      return true;
    }
    list.resize(j);
  }
  return false;
}

void checker::undo_to(size_t n) {
  while (trail_.size() > n) {
    const uint32_t l = trail_.back();
    trail_.pop_back();
    value_[l] = 0;
    value_[l ^ 1u] = 0;
    reason_[l >> 1] = NO_REASON;
  }
  head_ = n;
}

void checker::add(const clause &c) {
  std::vector<uint32_t> key = key_of(c);
  const uint32_t id = static_cast<uint32_t>(clauses_.size());
  by_key_[key].push_back(id);
  const bool skip = tautology(key);
  clauses_.push_back({std::move(key), true});
  if (skip)
    return;
  std::vector<uint32_t> &L = clauses_[id].lits;
  if (L.empty()) {
    ++empty_n_;
    inconsistent_ = true;
    return;
  }
  if (L.size() == 1) {
    units_.push_back(id);
    if (inconsistent_ || stale_ || value(L[0]) == 1)
      return;
    if (value(L[0]) == -1) {
      inconsistent_ = true;
      return;
    }
    assign(L[0], id);
    inconsistent_ = propagate();
    top_n_ = trail_.size();
    return;
  }
  // Watch the literals that are not false, so that the watches stay valid
  // at the top level.
  size_t front = 0;
  for (size_t i = 0; i < L.size() && front < 2; ++i)
    if (value(L[i]) != -1)
      std::swap(L[front++], L[i]);
  watches_[L[0]].push_back(id);
  watches_[L[1]].push_back(id);
  if (inconsistent_ || stale_ || front == 2)
    return;
  if (front == 0) {
    inconsistent_ = true;
    return;
  }
  if (value(L[0]) == 0) {
    assign(L[0], id);
    inconsistent_ = propagate();
    top_n_ = trail_.size();
  }
}

bool checker::justifies_top_level(uint32_t id) const {
  for (uint32_t l : clauses_[id].lits)
    if (value(l) == 1 && reason_[l >> 1] == id)
      return true;
  return false;
}

bool checker::remove(const clause &c) {
  const auto found = by_key_.find(key_of(c));
  if (found == by_key_.end() || found->second.empty())
    return false;
  const uint32_t id = found->second.back();
  found->second.pop_back();
  stored &gone = clauses_[id];
  if (gone.lits.empty() && !tautology(gone.lits))
    --empty_n_;
  if (inconsistent_ || justifies_top_level(id))
    stale_ = true;
  gone.active = false;
  return true;
}

void checker::rebuild() {
  undo_to(0);
  stale_ = false;
  inconsistent_ = empty_n_ > 0;
  std::vector<uint32_t> kept;
  for (uint32_t id : units_)
    if (clauses_[id].active)
      kept.push_back(id);
  units_.swap(kept);
  for (size_t i = 0; i < units_.size() && !inconsistent_; ++i) {
    const uint32_t l = clauses_[units_[i]].lits[0];
    if (value(l) == -1)
      inconsistent_ = true;
    else if (value(l) == 0)
      assign(l, units_[i]);
  }
  if (!inconsistent_)
    inconsistent_ = propagate();
  top_n_ = trail_.size();
}

bool checker::implied(const clause &c) {
  if (stale_)
    rebuild();
  if (inconsistent_)
    return true;
  bool conflict = false;
  for (int lit : c) {
    const uint32_t l = index_of(lit);
    if (value(l) == 1) {
      conflict = true;
      break;
    }
    if (value(l) == 0)
      assign(l ^ 1u, NO_REASON);
  }
  if (!conflict)
    conflict = propagate();
  undo_to(top_n_);
  return conflict;
}

uint32_t var_max(const std::vector<clause> &cnf,
                 const std::vector<step> &proof) {
  uint32_t n = 0;
  const auto widen = [&n](const clause &c) {
    for (int lit : c)
      n = std::max(n, index_of(lit) >> 1);
  };
  for (const clause &c : cnf)
    widen(c);
  for (const step &s : proof)
    widen(s.lits);
  return n;
}

// Integers of one line, or false when a token is not one.
bool line_integers(const std::string &line, std::vector<long> &out) {
  const char *p = line.c_str();
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r')
      ++p;
    if (*p == '\0')
      return true;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    if (end == p || errno != 0 || value > INT32_MAX || value < -INT32_MAX ||
        (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\r'))
      return false;
    out.push_back(value);
    p = end;
  }
}

} // namespace

verdict check(const std::vector<clause> &cnf, const std::vector<step> &proof) {
  checker k(var_max(cnf, proof));
  for (const clause &c : cnf)
    k.add(c);
  verdict v;
  for (size_t i = 0; i < proof.size(); ++i) {
    const step &s = proof[i];
    const std::string where = "step " + std::to_string(i + 1) + ": ";
    if (s.deleted) {
      if (!k.remove(s.lits)) {
        v.message = where + "deleted clause " + text_of(s.lits) +
                    " is not in the formula";
        return v;
      }
      continue;
    }
    if (!k.implied(s.lits)) {
      v.message = where + "clause " + text_of(s.lits) +
                  " does not follow by unit propagation";
      return v;
    }
    if (s.lits.empty()) {
      v.valid = v.steps_ok = true;
      return v;
    }
    k.add(s.lits);
  }
  v.steps_ok = true;
  v.message = "the empty clause is never derived";
  return v;
}

bool cnf_parse(const std::string &text, std::vector<clause> &cnf,
               std::string &error) {
  std::istringstream in(text);
  std::string line;
  clause current;
  for (size_t number = 1; std::getline(in, line); ++number) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == 'c' || line[first] == 'p')
      continue;
    // SATLIB's files end with a line holding "%"; what follows is not data.
    if (line[first] == '%')
      break;
    std::vector<long> values;
    if (!line_integers(line, values)) {
      error = "line " + std::to_string(number) + ": not a clause line";
      return false;
    }
    for (long value : values) {
      if (value == 0) {
        cnf.push_back(current);
        current.clear();
      } else {
        current.push_back(static_cast<int>(value));
      }
    }
  }
  if (!current.empty()) {
    error = "the last clause has no terminating 0";
    return false;
  }
  return true;
}

static bool text_proof_parse(const std::string &bytes, std::vector<step> &proof,
                             std::string &error) {
  std::istringstream in(bytes);
  std::string line;
  step current{false, {}};
  bool open = false;
  for (size_t number = 1; std::getline(in, line); ++number) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == 'c')
      continue;
    if (line[first] == 'd') {
      if (open) {
        error = "line " + std::to_string(number) + ": 'd' inside a clause";
        return false;
      }
      current.deleted = true;
      line = line.substr(first + 1);
    }
    std::vector<long> values;
    if (!line_integers(line, values)) {
      error = "line " + std::to_string(number) + ": not a proof line";
      return false;
    }
    for (long value : values) {
      if (value == 0) {
        proof.push_back(current);
        current = step{false, {}};
        open = false;
      } else {
        current.lits.push_back(static_cast<int>(value));
        open = true;
      }
    }
  }
  if (open || current.deleted) {
    error = "the last proof step has no terminating 0";
    return false;
  }
  return true;
}

static bool binary_proof_parse(const std::string &bytes,
                               std::vector<step> &proof, std::string &error) {
  size_t p = 0;
  while (p < bytes.size()) {
    const char kind = bytes[p++];
    if (kind != 'a' && kind != 'd') {
      error = "byte " + std::to_string(p - 1) + ": not 'a' or 'd'";
      return false;
    }
    step current{kind == 'd', {}};
    for (;;) {
      uint64_t code = 0;
      unsigned shift = 0;
      uint8_t byte = 0;
      do {
        if (p == bytes.size() || shift > 28) {
          error = "a truncated or oversized literal at the end";
          return false;
        }
        byte = static_cast<uint8_t>(bytes[p++]);
        code |= static_cast<uint64_t>(byte & 0x7Fu) << shift;
        shift += 7;
      } while ((byte & 0x80u) != 0);
      if (code == 0)
        break;
      if (code < 2 || (code >> 1) > INT32_MAX) {
        error = "byte " + std::to_string(p - 1) + ": not a literal";
        return false;
      }
      const int var = static_cast<int>(code >> 1);
      current.lits.push_back((code & 1u) != 0 ? -var : var);
    }
    proof.push_back(current);
  }
  return true;
}

bool proof_parse(const std::string &bytes, std::vector<step> &proof,
                 std::string &error) {
  const bool binary = bytes.find('\0') != std::string::npos ||
                      (!bytes.empty() && bytes[0] == 'a');
  return binary ? binary_proof_parse(bytes, proof, error)
                : text_proof_parse(bytes, proof, error);
}

bool file_read(const std::string &path, std::string &bytes) {
  // gzread passes files that are not compressed through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr)
    return false;
  char buffer[1 << 16];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<size_t>(n));
  const bool ok = n == 0;
  gzclose(file);
  return ok;
}

std::string proof_binary(const std::vector<step> &proof) {
  std::string out;
  for (const step &s : proof) {
    out.push_back(s.deleted ? 'd' : 'a');
    for (int lit : s.lits) {
      uint32_t code = index_of(lit);
      while (code > 0x7Fu) {
        out.push_back(static_cast<char>((code & 0x7Fu) | 0x80u));
        code >>= 7;
      }
      out.push_back(static_cast<char>(code));
    }
    out.push_back('\0');
  }
  return out;
}

} // namespace drat
