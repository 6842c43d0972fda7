// The checker keeps the top-level assignment (the units and what they
// propagate) from step to step, so that checking a clause costs only the
// propagation its negation starts. A deletion of a clause that justifies
// part of that assignment marks it stale; it is then rebuilt from the units
// before the next check, which keeps deletions cheap when a simplification
// removes many clauses at once.
//
// Clauses live one after another in a single arena, a header before their
// literals, and each watch carries the clause's offset and a blocking
// literal: most watch visits find the blocker true and never touch the
// clause, and the others read it without a second indirection. A binary
// clause's blocker is its other literal, so its watch alone decides it.
#include "drat_check.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace drat {
namespace {

constexpr uint32_t NO_REASON = UINT32_MAX;
constexpr uint32_t NO_CLAUSE = UINT32_MAX;

// The arena's clause header: the clause id, then its size with two flags.
constexpr uint32_t HEADER = 2;
constexpr uint32_t DELETED = 1u << 31;
constexpr uint32_t UNWATCHED = 1u << 30; // a tautology: it never propagates
constexpr uint32_t USED = 1u << 29;      // marked by the backward check
constexpr uint32_t SIZE_MASK = USED - 1;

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

struct watch {
  uint32_t blocker; // a literal of the clause other than the watched one
  uint32_t offset;  // of the clause's header in the arena
};

// The clauses present, by their literal sets, for deletions: open
// addressing with linear probing over (hash, id) pairs. The hash does not
// depend on literal order, since the arena's order changes as watches move.
class key_table {
public:
  void insert(uint32_t hash, uint32_t id);
  // Removes and returns the most recent id stored under the hash whose
  // clause match accepts, or NO_CLAUSE.
  template <typename Match> uint32_t take(uint32_t hash, Match match);

private:
  struct slot {
    uint32_t hash;
    uint32_t id; // NO_CLAUSE when empty
  };
  size_t home(uint32_t hash) const { return hash & (slots_.size() - 1); }
  void grow();
  void erase(size_t i);

  std::vector<slot> slots_;
  uint32_t n_ = 0;
};

void key_table::grow() {
  std::vector<slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 1024 : 2 * old.size(), slot{0, NO_CLAUSE});
  n_ = 0;
  for (const slot &s : old)
    if (s.id != NO_CLAUSE)
      insert(s.hash, s.id);
}

void key_table::insert(uint32_t hash, uint32_t id) {
  if (2 * (static_cast<size_t>(n_) + 1) > slots_.size())
    grow();
  size_t i = home(hash);
  while (slots_[i].id != NO_CLAUSE)
    i = (i + 1) & (slots_.size() - 1);
  slots_[i] = slot{hash, id};
  ++n_;
}

// Backward-shift deletion: later slots of the run move up when their home
// allows it, so that no probe ever stops early at the hole.
void key_table::erase(size_t i) {
  const size_t mask = slots_.size() - 1;
  for (;;) {
    slots_[i].id = NO_CLAUSE;
    size_t j = i;
    for (;;) {
      j = (j + 1) & mask;
      if (slots_[j].id == NO_CLAUSE) {
        --n_;
        return;
      }
      const size_t k = home(slots_[j].hash);
      const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (!stays)
        break;
    }
    slots_[i] = slots_[j];
    i = j;
  }
}

// The most recent clause with the literal set goes: a deletion undoes the
// latest addition of that clause.
template <typename Match> uint32_t key_table::take(uint32_t hash, Match match) {
  if (slots_.empty())
    return NO_CLAUSE;
  size_t best = SIZE_MAX;
  for (size_t i = home(hash); slots_[i].id != NO_CLAUSE;
       i = (i + 1) & (slots_.size() - 1))
    if (slots_[i].hash == hash && match(slots_[i].id) &&
        (best == SIZE_MAX || slots_[i].id > slots_[best].id))
      best = i;
  if (best == SIZE_MAX)
    return NO_CLAUSE;
  const uint32_t id = slots_[best].id;
  erase(best);
  return id;
}

uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Of a set of literals without duplicates, in any order.
uint32_t hash_of(const uint32_t *lits, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += mix(lits[i]);
  return static_cast<uint32_t>(mix(sum ^ n) >> 32);
}

class checker {
public:
  explicit checker(uint32_t var_n)
      : value_(2 * static_cast<size_t>(var_n) + 2, 0),
        reason_(static_cast<size_t>(var_n) + 1, NO_REASON),
        mark_(2 * static_cast<size_t>(var_n) + 2, 0),
        position_(static_cast<size_t>(var_n) + 1, 0),
        seen_(static_cast<size_t>(var_n) + 1, 0),
        justified_(static_cast<size_t>(var_n) + 1, 0),
        watches_(2 * static_cast<size_t>(var_n) + 2) {}

  // The forward check: every added clause through implied, then add.
  void add(const clause &c);
  uint32_t remove(const clause &c); // the id deleted, or NO_CLAUSE
  bool implied(const clause &c);

  // The backward check, after go_backward. The forward pass adds and
  // deletes without checks and keeps deleted clauses for the way back;
  // propagation goes over the used clauses first. refuted then tells whether
  // the top level has a conflict and marks the clauses it uses. The
  // backward pass undoes the steps from the last: restore brings back a
  // deleted clause, retract takes back an added one, and used_check checks
  // a retracted clause the marks reached, marking what its check uses.
  void go_backward() {
    collecting_ = false;
    used_first_ = true;
    used_watches_.resize(watches_.size());
  }
  uint32_t next_id() const { return static_cast<uint32_t>(offset_.size()); }
  bool refuted();
  void restore(uint32_t id);
  void retract(uint32_t id);
  bool used(uint32_t id) const { return (arena_[offset_[id] + 1] & USED) != 0; }
  bool used_check(uint32_t id);

private:
  int value(uint32_t l) const { return value_[l]; }
  uint32_t *lits_at(uint32_t offset) { return &arena_[offset + HEADER]; }
  uint32_t size_at(uint32_t offset) const {
    return arena_[offset + 1] & SIZE_MASK;
  }
  void assign(uint32_t l, uint32_t reason);
  enum class kind { all, used, unused };
  template <kind which> bool propagate_over(uint32_t f);
  bool propagate();
  void undo_to(size_t n);
  void watch_clause(uint32_t offset);
  bool justifies_top_level(uint32_t offset) const;
  void rebuild();
  void collect();
  void attach(uint32_t id);
  void use(uint32_t id, uint32_t var);
  void need(uint32_t var);
  void justify_from_trail();

  std::vector<int8_t> value_;      // per literal: 1 true, -1 false, 0 neither
  std::vector<uint32_t> reason_;   // per variable, while assigned
  std::vector<uint8_t> mark_;      // per literal, scratch of remove
  std::vector<uint32_t> position_; // per variable: its place on the trail
  // Per variable, scratch of the analysis: wanted above the top level.
  std::vector<uint8_t> seen_;
  // Per top-level variable: the clauses behind its value are all marked.
  std::vector<uint8_t> justified_;
  std::vector<uint32_t> pending_; // top-level variables still to justify
  size_t seen_n_ = 0;
  std::vector<uint32_t> trail_;
  size_t head_ = 0;              // next trail literal to propagate
  size_t top_n_ = 0;             // top-level part of the trail
  std::vector<uint32_t> arena_;  // headers and literals, watches in [0], [1]
  std::vector<uint32_t> offset_; // per clause id; NO_CLAUSE once collected
  size_t garbage_ = 0;           // arena words of deleted clauses
  std::vector<std::vector<watch>> watches_; // per literal; lazy
  // Per literal, after go_backward: the watches of used clauses,
  // which leave watches_ when they meet them there.
  std::vector<std::vector<watch>> used_watches_;
  std::vector<uint32_t> units_;   // ids of one-literal clauses
  std::vector<uint32_t> empties_; // ids of empty clauses
  key_table keys_;
  uint32_t empty_n_ = 0;          // empty clauses present
  bool inconsistent_ = false;     // the top level has a conflict
  uint32_t conflict_ = NO_CLAUSE; // the clause of the last conflict found
  bool collecting_ = true;        // the arena may drop deleted clauses
  bool used_first_ = false;       // propagate over used clauses first
  size_t used_head_ = 0; // next trail literal for the used clauses first
  bool stale_ = false;   // the top level lost a justification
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
  position_[l >> 1] = static_cast<uint32_t>(trail_.size());
  trail_.push_back(l);
}

// Two watched literals over the clauses of one kind watched by the false
// literal f; true on a conflict. The watch lists drop deleted clauses when
// they meet them; on a conflict they stay complete.
template <checker::kind which> bool checker::propagate_over(uint32_t f) {
  std::vector<std::vector<watch>> &lists =
      which == kind::used ? used_watches_ : watches_;
  std::vector<watch> &list = lists[f];
  watch *const begin = list.data();
  watch *const end = begin + list.size();
  watch *i = begin, *j = begin;
  while (i != end) {
    const watch w = *i++;
    if (value(w.blocker) == 1) {
      *j++ = w;
      continue;
    }
    uint32_t *const header = &arena_[w.offset];
    const uint32_t flags = header[1];
    if ((flags & DELETED) != 0)
      continue;
    if (which == kind::unused && (flags & USED) != 0)
      continue; // watched in used_watches_ since it was marked
    const uint32_t size = flags & SIZE_MASK;
    if (size == 2) {
      *j++ = w;
      if (value(w.blocker) == 0) {
        assign(w.blocker, header[0]);
        continue;
      }
    } else {
      uint32_t *const L = header + HEADER;
      if (L[0] == f)
        std::swap(L[0], L[1]);
      const uint32_t first = L[0];
      if (first != w.blocker && value(first) == 1) {
        *j++ = watch{first, w.offset};
        continue;
      }
      uint32_t r = 2;
      while (r < size && value(L[r]) == -1)
        ++r;
      if (r < size) {
        std::swap(L[1], L[r]);
        lists[L[1]].push_back(watch{first, w.offset});
        continue;
      }
      *j++ = watch{first, w.offset};
      if (value(first) == 0) {
        assign(first, header[0]);
        continue;
      }
    }
    conflict_ = header[0];
    // The order of a watch list does not matter: the gap closes with its
    // last entries, so that a conflict costs the entries visited, not the
    // whole list.
    const size_t gap = static_cast<size_t>(i - j);
    const size_t tail = static_cast<size_t>(end - i);
    std::copy(end - std::min(gap, tail), end, j);
    list.resize(list.size() - gap);
    return true;
  }
  list.resize(static_cast<size_t>(j - begin));
  return false;
}

// The backward check propagates over the clauses already used as long as
// they give anything, and over the others one literal at a time: its checks
// then lean on the clauses it has to check anyway, and mark fewer new ones.
bool checker::propagate() {
  if (!used_first_) {
    while (head_ < trail_.size())
      if (propagate_over<kind::all>(trail_[head_++] ^ 1u))
        return true;
    return false;
  }
  for (;;) {
    while (used_head_ < trail_.size())
      if (propagate_over<kind::used>(trail_[used_head_++] ^ 1u))
        return true;
    if (head_ == trail_.size())
      return false;
    if (propagate_over<kind::unused>(trail_[head_++] ^ 1u))
      return true;
  }
}

void checker::undo_to(size_t n) {
  while (trail_.size() > n) {
    const uint32_t l = trail_.back();
    trail_.pop_back();
    value_[l] = 0;
    value_[l ^ 1u] = 0;
    reason_[l >> 1] = NO_REASON;
    justified_[l >> 1] = 0;
  }
  head_ = used_head_ = n;
}

void checker::watch_clause(uint32_t offset) {
  const uint32_t *L = lits_at(offset);
  watches_[L[0]].push_back(watch{L[1], offset});
  watches_[L[1]].push_back(watch{L[0], offset});
}

void checker::add(const clause &c) {
  const std::vector<uint32_t> key = key_of(c);
  assert(key.size() <= SIZE_MASK &&
         arena_.size() < UINT32_MAX - HEADER - key.size());
  const uint32_t id = static_cast<uint32_t>(offset_.size());
  const uint32_t n = static_cast<uint32_t>(key.size());
  offset_.push_back(static_cast<uint32_t>(arena_.size()));
  arena_.push_back(id);
  arena_.push_back(n | (tautology(key) ? UNWATCHED : 0));
  arena_.insert(arena_.end(), key.begin(), key.end());
  keys_.insert(hash_of(key.data(), key.size()), id);
  attach(id);
}

// Watches the clause and extends the top-level assignment by it.
void checker::attach(uint32_t id) {
  const uint32_t offset = offset_[id];
  if ((arena_[offset + 1] & UNWATCHED) != 0)
    return;
  const uint32_t n = size_at(offset);
  uint32_t *const L = lits_at(offset);
  if (n == 0) {
    ++empty_n_;
    empties_.push_back(id);
    inconsistent_ = true;
    conflict_ = id;
    return;
  }
  if (n == 1) {
    units_.push_back(id);
    if (inconsistent_ || stale_ || value(L[0]) == 1)
      return;
    if (value(L[0]) == -1) {
      inconsistent_ = true;
      conflict_ = id;
      return;
    }
    assign(L[0], id);
    inconsistent_ = propagate();
    top_n_ = trail_.size();
    return;
  }
  // Watch the literals that are not false, so that the watches stay valid
  // at the top level.
  uint32_t front = 0;
  for (uint32_t i = 0; i < n && front < 2; ++i)
    if (value(L[i]) != -1)
      std::swap(L[front++], L[i]);
  watch_clause(offset);
  if (inconsistent_ || stale_ || front == 2)
    return;
  if (front == 0) {
    inconsistent_ = true;
    conflict_ = id;
    return;
  }
  if (value(L[0]) == 0) {
    assign(L[0], id);
    inconsistent_ = propagate();
    top_n_ = trail_.size();
  }
}

bool checker::justifies_top_level(uint32_t offset) const {
  const uint32_t id = arena_[offset];
  const uint32_t *L = &arena_[offset + HEADER];
  for (uint32_t i = 0; i < size_at(offset); ++i)
    if (value(L[i]) == 1 && reason_[L[i] >> 1] == id)
      return true;
  return false;
}

uint32_t checker::remove(const clause &c) {
  const std::vector<uint32_t> key = key_of(c);
  for (uint32_t l : key)
    mark_[l] = 1;
  const auto same = [&](uint32_t id) {
    const uint32_t offset = offset_[id];
    if (size_at(offset) != key.size())
      return false;
    const uint32_t *L = lits_at(offset);
    for (size_t i = 0; i < key.size(); ++i)
      if (mark_[L[i]] == 0)
        return false;
    return true;
  };
  const uint32_t id = keys_.take(hash_of(key.data(), key.size()), same);
  for (uint32_t l : key)
    mark_[l] = 0;
  if (id == NO_CLAUSE)
    return NO_CLAUSE;
  const uint32_t offset = offset_[id];
  if (key.empty())
    --empty_n_;
  if (inconsistent_ || justifies_top_level(offset))
    stale_ = true;
  arena_[offset + 1] |= DELETED;
  garbage_ += HEADER + key.size();
  if (collecting_ && garbage_ > (1u << 16) && 2 * garbage_ > arena_.size())
    collect();
  return id;
}

// Moves the clauses present to the front of the arena, in their order, and
// watches them afresh on the same two literals, which keeps the watches
// valid for the top-level assignment.
void checker::collect() {
  for (std::vector<watch> &list : watches_)
    list.clear();
  uint32_t to = 0;
  for (uint32_t &offset : offset_) {
    if (offset == NO_CLAUSE)
      continue;
    const uint32_t words = HEADER + size_at(offset);
    if ((arena_[offset + 1] & DELETED) != 0) {
      offset = NO_CLAUSE;
      continue;
    }
    std::copy(arena_.begin() + offset, arena_.begin() + offset + words,
              arena_.begin() + to);
    offset = to;
    to += words;
    if (size_at(offset) >= 2 && (arena_[offset + 1] & UNWATCHED) == 0)
      watch_clause(offset);
  }
  arena_.resize(to);
  garbage_ = 0;
}

void checker::rebuild() {
  undo_to(0);
  stale_ = false;
  const auto present = [this](uint32_t id) {
    return offset_[id] != NO_CLAUSE && (arena_[offset_[id] + 1] & DELETED) == 0;
  };
  std::vector<uint32_t> kept;
  for (uint32_t id : empties_)
    if (present(id))
      kept.push_back(id);
  empties_.swap(kept);
  inconsistent_ = !empties_.empty();
  if (inconsistent_)
    conflict_ = empties_[0];
  kept.clear();
  for (uint32_t id : units_)
    if (present(id))
      kept.push_back(id);
  units_.swap(kept);
  for (size_t i = 0; i < units_.size() && !inconsistent_; ++i) {
    const uint32_t l = *lits_at(offset_[units_[i]]);
    if (value(l) == -1) {
      inconsistent_ = true;
      conflict_ = units_[i];
    } else if (value(l) == 0) {
      assign(l, units_[i]);
    }
  }
  if (!inconsistent_)
    inconsistent_ = propagate();
  top_n_ = trail_.size();
}

// The clause by reverse unit propagation over the clauses present.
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

// The backward check's analysis. Variables wanted above the top level are
// seen and found on the trail from its end; those at the top level are
// justified once, through their reasons, for as long as they keep their
// values.
void checker::need(uint32_t var) {
  if (position_[var] < top_n_) {
    if (justified_[var] == 0) {
      justified_[var] = 1;
      pending_.push_back(var);
    }
  } else if (seen_[var] == 0) {
    seen_[var] = 1;
    ++seen_n_;
  }
}

// Marks the clause and wants its literals, but for the one it gave var.
void checker::use(uint32_t id, uint32_t var) {
  const uint32_t offset = offset_[id];
  if ((arena_[offset + 1] & USED) == 0) {
    arena_[offset + 1] |= USED;
    if (size_at(offset) >= 2) {
      const uint32_t *L = lits_at(offset);
      used_watches_[L[0]].push_back(watch{L[1], offset});
      used_watches_[L[1]].push_back(watch{L[0], offset});
    }
  }
  const uint32_t *L = lits_at(offset);
  for (uint32_t i = 0; i < size_at(offset); ++i)
    if ((L[i] >> 1) != var)
      need(L[i] >> 1);
}

void checker::justify_from_trail() {
  for (size_t k = trail_.size(); seen_n_ > 0 && k > top_n_;) {
    const uint32_t var = trail_[--k] >> 1;
    if (seen_[var] == 0)
      continue;
    seen_[var] = 0;
    --seen_n_;
    if (reason_[var] != NO_REASON)
      use(reason_[var], var);
  }
  assert(seen_n_ == 0);
  while (!pending_.empty()) {
    const uint32_t var = pending_.back();
    pending_.pop_back();
    assert(reason_[var] != NO_REASON);
    use(reason_[var], var);
  }
}

bool checker::refuted() {
  if (stale_)
    rebuild();
  if (!inconsistent_)
    return false;
  use(conflict_, NO_REASON);
  justify_from_trail();
  return true;
}

void checker::restore(uint32_t id) {
  const uint32_t from = offset_[id];
  const uint32_t words = HEADER + size_at(from);
  offset_[id] = static_cast<uint32_t>(arena_.size());
  for (uint32_t w = 0; w < words; ++w) {
    const uint32_t word = arena_[from + w];
    arena_.push_back(word);
  }
  arena_[offset_[id] + 1] &= ~DELETED;
  attach(id);
}

void checker::retract(uint32_t id) {
  const uint32_t offset = offset_[id];
  if ((inconsistent_ && conflict_ == id) || justifies_top_level(offset))
    stale_ = true;
  if (size_at(offset) == 0 && (arena_[offset + 1] & UNWATCHED) == 0)
    --empty_n_;
  arena_[offset + 1] |= DELETED;
}

// The clause, already retracted, by reverse unit propagation over the
// clauses before it.
bool checker::used_check(uint32_t id) {
  if (stale_)
    rebuild();
  if (inconsistent_)
    return refuted();
  const uint32_t offset = offset_[id];
  const std::vector<uint32_t> lits(lits_at(offset),
                                   lits_at(offset) + size_at(offset));
  bool conflict = false;
  for (uint32_t l : lits) {
    if (value(l) == 1) {
      need(l >> 1);
      conflict = true;
      break;
    }
    if (value(l) == 0)
      assign(l ^ 1u, NO_REASON);
  }
  if (!conflict && propagate()) {
    use(conflict_, NO_REASON);
    conflict = true;
  }
  if (conflict)
    justify_from_trail();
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
      if (k.remove(s.lits) == NO_CLAUSE) {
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

// Adds and deletes to the empty clause, then checks from there backwards
// the added clauses that the refutation uses. A proof that it would reject
// goes to the forward check, whose verdict names the first faulty step.
verdict check_backward(const std::vector<clause> &cnf,
                       const std::vector<step> &proof) {
  checker k(var_max(cnf, proof));
  k.go_backward();
  for (const clause &c : cnf)
    k.add(c);
  std::vector<uint32_t> ids(proof.size(), NO_CLAUSE); // added or deleted
  size_t last = proof.size();
  for (size_t i = 0; i < proof.size() && last == proof.size(); ++i) {
    const step &s = proof[i];
    if (s.deleted) {
      ids[i] = k.remove(s.lits);
      if (ids[i] == NO_CLAUSE)
        return check(cnf, proof);
    } else if (s.lits.empty()) {
      last = i;
    } else {
      ids[i] = k.next_id();
      k.add(s.lits);
    }
  }
  if (last == proof.size() || !k.refuted())
    return check(cnf, proof);
  for (size_t i = last; i-- > 0;) {
    if (proof[i].deleted) {
      k.restore(ids[i]);
      continue;
    }
    k.retract(ids[i]);
    if (k.used(ids[i]) && !k.used_check(ids[i]))
      return check(cnf, proof);
  }
  verdict v;
  v.valid = v.steps_ok = true;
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
