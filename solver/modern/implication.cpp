// The binary implication graph at the root: equivalent literals, found as
// its strongly connected components and substituted by one representative
// each, and failed literals, probed from the graph's roots. Both run at the
// root with the trail propagated and simplified, before the elimination of
// the same pass, on the clause table itself.
//
// A substituted variable is treated as an eliminated one (the rules at the
// top of inprocess.h): its two binary clauses of equivalence with the
// representative go on the reconstruction stack, it leaves the decisions,
// and a clause or assumption that names it restores everything. Frozen
// variables (the assumptions) are never substituted and a component holding
// a variable blocked from decisions is left alone: a SAT answer may leave
// such a variable open, and a representative needs a value.
//
// Proof order: the two binary clauses of each equivalence are added first
// (each follows by unit propagation along the component's cycle), then each
// rewritten clause is added before its old form is deleted. An input clause
// that the substitution makes a tautology is retired to the stack with the
// eliminated ones and stays in the proof's formula, so that a restore can
// bring it back.
#include <cstdlib>
#include <cstring>

#include "modern.h"

namespace tovra {
namespace {

// A stop request is looked at every this many probes.
constexpr uint32_t PROBE_POLL = 32;

constexpr uint32_t UNVISITED = UINT32_MAX;

elim_state &elim() { return solver.modern->elim; }

// The graph and the walk, one block of literal-indexed arrays: the edges
// of literal l are targets[start[l]] to targets[start[l + 1]] (clause
// (a or b) gives not a -> b and not b -> a).
struct implication_graph {
  uint32_t *start;   // lit_n + 1
  uint32_t *targets; // edge_n
  uint32_t *index;   // the walk's visiting order, UNVISITED before
  uint32_t *low;     // the smallest index reachable
  uint32_t *stack;   // literals of components not finished
  uint32_t *call;    // the walk's path: literals
  uint32_t *edge;    // and the next edge of each
  uint32_t *rep;     // the representative, 0 while unfinished
  uint32_t lit_n;
};

// Binary clauses over unassigned literals that the search watches.
bool clause_binary_free(const SAT_clause &clause) {
  return clause.watched && clause.n == 2 &&
         SAT_lit_value_undef(clause.lit()[0]) &&
         SAT_lit_value_undef(clause.lit()[1]);
}

uint64_t graph_build(elim_state &e, implication_graph &g) {
  const uint32_t lit_n = 2 * solver.SAT_stack_var_n + 2;
  uint64_t edge_n = 0;
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k)
    if (!clause_deleted(k) && clause_binary_free(clause_get(k)))
      edge_n += 2;
  const uint64_t words = 7 * static_cast<uint64_t>(lit_n) + 1 + edge_n;
  e.graph = static_cast<uint32_t *>(SAT_MALLOC(words * sizeof(uint32_t)));
  g.lit_n = lit_n;
  g.start = e.graph;
  g.index = g.start + lit_n + 1;
  g.low = g.index + lit_n;
  g.stack = g.low + lit_n;
  g.call = g.stack + lit_n;
  g.edge = g.call + lit_n;
  g.rep = g.edge + lit_n;
  g.targets = g.rep + lit_n;
  std::memset(g.start, 0, (lit_n + 1) * sizeof(uint32_t));
  for (uint32_t l = 0; l < lit_n; ++l) {
    g.index[l] = UNVISITED;
    g.rep[l] = 0;
  }
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k) || !clause_binary_free(clause_get(k)))
      continue;
    const SAT_lit *const lit = clause_get(k).lit();
    ++g.start[(lit[0] ^ 1u) + 1];
    ++g.start[(lit[1] ^ 1u) + 1];
  }
  for (uint32_t l = 0; l < lit_n; ++l)
    g.start[l + 1] += g.start[l];
  // The edge slots fill from each list's end, so that start[l] ends where
  // the list begins.
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k) || !clause_binary_free(clause_get(k)))
      continue;
    const SAT_lit *const lit = clause_get(k).lit();
    g.targets[g.start[(lit[0] ^ 1u) + 1] - 1] = lit[1];
    --g.start[(lit[0] ^ 1u) + 1];
    g.targets[g.start[(lit[1] ^ 1u) + 1] - 1] = lit[0];
    --g.start[(lit[1] ^ 1u) + 1];
  }
  // start[l + 1] now holds where list l begins; shift back by one.
  for (uint32_t l = 0; l < lit_n; ++l)
    g.start[l] = g.start[l + 1];
  g.start[lit_n] = static_cast<uint32_t>(edge_n);
  return edge_n;
}

bool var_pinned(const elim_state &e, SAT_var var) {
  return (e.var_flags[var] & ELIM_FROZEN) != 0;
}

// Gives the finished component stack[from..top) its representative: the
// mirror of the negated component's when that one is finished, otherwise a
// frozen member, otherwise the member of the smallest variable. A component
// with a blocked variable represents itself.
void component_finish(const elim_state &e, implication_graph &g, uint32_t from,
                      uint32_t top) {
  const SAT_lit first = g.stack[from];
  if (g.rep[first ^ 1u] != 0) {
    for (uint32_t i = from; i < top; ++i)
      g.rep[g.stack[i]] = g.rep[g.stack[i] ^ 1u] ^ 1u;
    return;
  }
  bool blocked = false;
  SAT_lit chosen = first;
  for (uint32_t i = from; i < top; ++i) {
    const SAT_lit lit = g.stack[i];
    blocked |= !SAT_var_decide(lit >> 1);
    const bool pinned = var_pinned(e, lit >> 1);
    const bool chosen_pinned = var_pinned(e, chosen >> 1);
    if ((pinned && !chosen_pinned) ||
        (pinned == chosen_pinned && (lit >> 1) < (chosen >> 1)))
      chosen = lit;
  }
  for (uint32_t i = from; i < top; ++i) {
    const SAT_lit lit = g.stack[i];
    g.rep[lit] = blocked || var_pinned(e, lit >> 1) ? lit : chosen;
  }
}

// Tarjan's walk without recursion, from every literal in order.
void components_find(const elim_state &e, implication_graph &g) {
  uint32_t counter = 0;
  uint32_t stack_n = 0;
  for (uint32_t root = 2; root < g.lit_n; ++root) {
    if (g.index[root] != UNVISITED || g.start[root] == g.start[root + 1])
      continue;
    uint32_t depth = 0;
    g.call[depth] = root;
    g.edge[depth++] = g.start[root];
    g.index[root] = g.low[root] = counter++;
    g.stack[stack_n++] = root;
    while (depth != 0) {
      const uint32_t v = g.call[depth - 1];
      if (g.edge[depth - 1] < g.start[v + 1]) {
        const uint32_t w = g.targets[g.edge[depth - 1]++];
        if (g.index[w] == UNVISITED) {
          g.index[w] = g.low[w] = counter++;
          g.stack[stack_n++] = w;
          g.call[depth] = w;
          g.edge[depth++] = g.start[w];
        } else if (g.rep[w] == 0 && g.index[w] < g.low[v]) {
          g.low[v] = g.index[w];
        }
        continue;
      }
      --depth;
      if (depth != 0 && g.low[v] < g.low[g.call[depth - 1]])
        g.low[g.call[depth - 1]] = g.low[v];
      if (g.low[v] != g.index[v])
        continue;
      uint32_t from = stack_n;
      while (g.stack[--from] != v) {
      }
      component_finish(e, g, from, stack_n);
      stack_n = from;
    }
  }
}

// A component that holds a literal and its negation: both units follow,
// then the empty clause.
int contradiction_settle(implication_graph &g) {
  for (uint32_t l = 2; l < g.lit_n; ++l)
    if (g.rep[l] != 0 && g.rep[l] == g.rep[l ^ 1u]) {
      const SAT_lit units[2] = {l ^ 1u, l};
      proof_add(1, &units[0]);
      proof_add(1, &units[1]);
      return status_refuted_set();
    }
  return SAT_STATUS_UNDEF;
}

bool lit_substituted(const implication_graph &g, SAT_lit lit) {
  return g.rep[lit] != 0 && g.rep[lit] != lit;
}

void equivalence_retire(elim_state &e, SAT_lit witness, SAT_lit other) {
  const SAT_lit lits[2] = {witness, other};
  proof_add(2, lits);
  const SAT_clause_id k = clause_new_copy(2, lits, 0, 0, 0, false);
  ARRAY_GROW(e.stack, e.stack_size, e.stack_n + 1);
  e.stack[e.stack_n++] = elim_entry{k, witness};
}

// Each substituted variable x with representative r: (x or not r) with
// witness x and (not x or r) with witness not x, then x leaves the search.
uint32_t substitutions_record(elim_state &e, const implication_graph &g) {
  uint32_t substituted = 0;
  for (SAT_var var = 1; var <= solver.SAT_stack_var_n; ++var) {
    const SAT_lit x = 2 * var + 1;
    if (!lit_substituted(g, x))
      continue;
    equivalence_retire(e, x, g.rep[x] ^ 1u);
    equivalence_retire(e, x ^ 1u, g.rep[x]);
    e.var_flags[var] |= ELIM_ELIMINATED;
    solver.SAT_stack_var[var].decide = 0;
    ++e.eliminated_n;
    ++substituted;
  }
  return substituted;
}

// Rewrites clause k over the representatives; lit_marks holds the new
// literals while it runs.
void clause_substitute(elim_state &e, const implication_graph &g,
                       SAT_clause_id k) {
  SAT_clause &clause = clause_get(k);
  const uint32_t n = clause.n;
  SAT_lit *const lit = clause.lit();
  bool changed = false;
  for (uint32_t i = 0; i < n && !changed; ++i)
    changed = lit_substituted(g, lit[i]);
  if (!changed)
    return;
  ARRAY_GROW(e.scratch, e.scratch_size, n);
  SAT_clause &same = clause_get(k);
  SAT_lit *const old = same.lit();
  uint32_t j = 0;
  bool tautology = false;
  for (uint32_t i = 0; i < n; ++i) {
    const SAT_lit to = g.rep[old[i]] != 0 ? g.rep[old[i]] : old[i];
    if (e.lit_marks[to])
      continue;
    if (e.lit_marks[to ^ 1u])
      tautology = true;
    e.lit_marks[to] = 1;
    e.scratch[j++] = to;
  }
  for (uint32_t i = 0; i < j; ++i)
    e.lit_marks[e.scratch[i]] = 0;
  if (tautology) {
    same.watched = 0;
    if (same.learnt) {
      proof_delete_clause(k);
      clause_delete(k);
      return;
    }
    SAT_lit witness = old[0];
    for (uint32_t i = 0; i < n; ++i)
      if (lit_substituted(g, old[i]))
        witness = old[i];
    ARRAY_GROW(e.stack, e.stack_size, e.stack_n + 1);
    e.stack[e.stack_n++] = elim_entry{k, witness};
    return;
  }
  proof_add(j, e.scratch);
  proof_delete(n, old);
  std::memcpy(old, e.scratch, j * sizeof(SAT_lit));
  clause_lits_shrink(k, j);
  if (j == 1) {
    same.watched = 0;
    const SAT_lit unit = old[0];
    if (SAT_lit_value_undef(unit))
      lit_assign(unit, k);
    else if (SAT_lit_value(unit) == VAL_FALSE &&
             solver.SAT_status != SAT_STATUS_UNSAT)
      status_refuted_set();
  }
}

void clauses_substitute(elim_state &e, const implication_graph &g) {
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    // After simplification only the reasons of root facts hold assigned
    // literals; units found here are assigned as the loop goes, and the
    // clauses after them still need their rewriting.
    if (!clause_deleted(k) && clause_get(k).watched && !clause_locked(k))
      clause_substitute(e, g, k);
  }
}

void learnts_compact_deleted() {
  uint32_t j = 0;
  for (uint32_t i = 0; i < solver.learnts_n; ++i)
    if (!clause_deleted(solver.learnts[i]))
      solver.learnts[j++] = solver.learnts[i];
  solver.learnts_n = j;
}

void graph_free(elim_state &e) {
  std::free(e.graph);
  e.graph = nullptr;
}

// Ends with the watches attached again, the units propagated and the
// clauses simplified, unless the formula is refuted.
// Between the steps of the substitution, which on a large formula take
// tens of milliseconds each: a stop request seen there ends the pass.
bool stop_seen(elim_state &e) {
  if (control_check_needed() && control_poll_stop())
    e.stopped = 1;
  return e.stopped != 0;
}

int settle(elim_state &e, bool detached) {
  graph_free(e);
  std::free(e.lit_marks);
  e.lit_marks = nullptr;
  if (detached) {
    learnts_compact_deleted();
    elim_watches_attach();
  }
  if (solver.SAT_status == SAT_STATUS_UNSAT)
    return SAT_STATUS_UNSAT;
  if (propagate() != CLAUSE_UNDEF)
    return status_refuted_set();
  simplify();
  return SAT_STATUS_UNDEF;
}

// Failed literals ------------------------------------------------------------

// A literal no binary clause holds, whose negation one does: nothing in the
// graph implies it, and it implies something, so probing it reaches the
// most.
bool probe_root(const uint32_t *binary_n, SAT_lit lit) {
  return binary_n[lit] == 0 && binary_n[lit ^ 1u] != 0;
}

// A probe whose propagation conflicts: its negation holds, by unit
// propagation alone, as a unit clause at the root.
int failed_lit_settle(SAT_lit failed) {
  backtrack(ROOT_LEVEL);
  const SAT_lit unit = failed ^ 1u;
  proof_add(1, &unit);
  const SAT_clause_id k = clause_new_copy(1, &unit, 0, 0, 0, false);
  lit_assign(unit, k);
  if (propagate() != CLAUSE_UNDEF)
    return status_refuted_set();
  return SAT_STATUS_UNDEF;
}

} // namespace

int equivalences_substitute() {
  elim_state &e = elim();
  const size_t slots = 2 * static_cast<size_t>(solver.SAT_stack_var_n) + 2;
  e.lit_marks = static_cast<uint8_t *>(SAT_CALLOC(slots, 1));
  implication_graph g{};
  if (graph_build(e, g) == 0 || stop_seen(e))
    return settle(e, false);
  components_find(e, g);
  if (stop_seen(e))
    return settle(e, false);
  if (contradiction_settle(g) == SAT_STATUS_UNSAT)
    return settle(e, false);
  const uint32_t substituted = substitutions_record(e, g);
  if (substituted == 0)
    return settle(e, false);
  e.substituted_n += substituted;
  elim_watches_detach();
  clauses_substitute(e, g);
  return settle(e, true);
}

int failed_lits_probe(uint64_t propagations_max) {
  elim_state &e = elim();
  const size_t slots = 2 * static_cast<size_t>(solver.SAT_stack_var_n) + 2;
  e.graph = static_cast<uint32_t *>(SAT_CALLOC(slots, sizeof(uint32_t)));
  uint32_t *const binary_n = e.graph;
  for (SAT_clause_id k = 1; k <= solver.stack_clause_n; ++k) {
    if (clause_deleted(k) || !clause_binary_free(clause_get(k)))
      continue;
    ++binary_n[clause_get(k).lit()[0]];
    ++binary_n[clause_get(k).lit()[1]];
  }
  uint64_t propagated = 0;
  uint32_t probes = 0;
  int answer = SAT_STATUS_UNDEF;
  for (SAT_lit lit = 2; lit < slots && answer == SAT_STATUS_UNDEF; ++lit) {
    if (propagated >= propagations_max)
      break;
    if (!probe_root(binary_n, lit) || !SAT_lit_value_undef(lit) ||
        !SAT_var_decide(lit >> 1))
      continue;
    if (++probes % PROBE_POLL == 0 && control_check_needed() &&
        control_poll_stop()) {
      e.stopped = 1;
      answer = SEARCH_STOPPED;
      break;
    }
    const uint32_t before = solver.stack_lit_n;
    lit_decide(lit);
    const SAT_clause_id conflict = propagate();
    propagated += solver.stack_lit_n - before;
    if (conflict != CLAUSE_UNDEF) {
      answer = failed_lit_settle(lit);
      ++e.failed_n;
    } else {
      backtrack(ROOT_LEVEL);
    }
  }
  graph_free(e);
  if (answer == SAT_STATUS_UNSAT)
    return answer;
  simplify();
  return answer;
}

} // namespace tovra
