// The search fingerprint: for a table of formulas, the counters of the
// search and a hash of the final assignment, compared with the figures
// recorded in fingerprint.tsv. Any change to the order of decisions,
// propagation, learning, restarts or reductions changes some line, so a
// change meant only to make the solver faster or smaller is checked for
// leaving the search exactly as it was.
//
// The formulas: the command-line fixtures, seeded random formulas of several
// families, public benchmark instances under a conflict budget, and
// incremental sequences (clauses after a SAT answer, blocked variables,
// lemma clauses, reduced models, problems sharing the loaded module).
//
// To record the table anew after a change that is meant to alter the search:
//   TOVRA_FINGERPRINT_RECORD=1 build/release/tests/tovra_tests
//     --gtest_filter='search_fingerprint.*'
// and say why in the commit message.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oracle.h"

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE_DIR = TOVRA_SOURCE_DIR;
const fs::path TABLE = SOURCE_DIR / "tests" / "fingerprint.tsv";

struct dimacs {
  uint32_t var_n = 0;
  clause_list clauses;
};

// A tolerant reader for trusted files: the header gives the variable count,
// "c" lines and a SATLIB "%" trailer are skipped. zlib reads plain and gzip
// files alike.
dimacs dimacs_read(const fs::path &path) {
  gzFile file = gzopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  std::string text;
  if (file != nullptr) {
    char buffer[1 << 16];
    int got = 0;
    while ((got = gzread(file, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(got));
    gzclose(file);
  }
  // Old Mac files end their lines with a lone CR.
  std::replace(text.begin(), text.end(), '\r', '\n');
  dimacs formula;
  std::istringstream lines(text);
  std::string line;
  std::vector<int> clause;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == 'c')
      continue;
    if (first[0] == '%')
      break;
    if (first == "p") {
      std::string format;
      words >> format >> formula.var_n;
      continue;
    }
    words.clear();
    words.seekg(0);
    int x = 0;
    while (words >> x) {
      if (x == 0) {
        formula.clauses.push_back(clause);
        clause.clear();
      } else {
        clause.push_back(x);
      }
    }
  }
  return formula;
}

// The calls the command line makes: every variable first, then each clause
// in its own buffer with its literals in increasing encoding.
void dimacs_transfer(const dimacs &formula) {
  SAT_var_new_id(formula.var_n);
  for (const auto &clause : formula.clauses) {
    SAT_lit *const lits = lits_buffer(clause);
    std::sort(lits, lits + clause.size());
    SAT_clause_new(static_cast<uint32_t>(clause.size()), lits);
  }
}

// Solves as SAT_solve does, but stops once the budget of conflicts is spent
// (0: no budget).
int solve_within(uint64_t conflict_budget) {
  if (conflict_budget == 0)
    return SAT_solve();
  while (SAT_stats_get()->conflicts < conflict_budget &&
         search_propagate() == SAT_STATUS_UNDEF)
    decide();
  return SAT_status_get();
}

uint64_t fnv1a(uint64_t hash, uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (value >> (8 * i)) & 0xFFu;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

uint64_t assignment_hash() {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (SAT_var v = 1; v <= SAT_var_n_get(); ++v)
    hash = fnv1a(hash, SAT_var_value(v));
  return hash;
}

// One line of the table: what the search did and where it ended.
std::string fingerprint_line(int status) {
  const solver_stats &s = *SAT_stats_get();
  char text[512];
  std::snprintf(text, sizeof text,
                "%d\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%llu\t%u"
                "\t%u\t%016llx",
                status, static_cast<unsigned long long>(s.conflicts),
                static_cast<unsigned long long>(s.decisions),
                static_cast<unsigned long long>(s.propagations),
                static_cast<unsigned long long>(s.restarts),
                static_cast<unsigned long long>(s.learnt_clauses),
                static_cast<unsigned long long>(s.learnt_literals),
                static_cast<unsigned long long>(s.minimised_literals),
                static_cast<unsigned long long>(s.reductions),
                static_cast<unsigned long long>(s.deleted_clauses),
                SAT_learnts_n_get(), SAT_trail_n_get(),
                static_cast<unsigned long long>(assignment_hash()));
  return text;
}

const char HEADER[] =
    "case\tstatus\tconflicts\tdecisions\tpropagations\trestarts\tlearnt"
    "\tlearnt_literals\tminimised\treductions\tdeleted\tlearnts_n\ttrail_n"
    "\tassignment_hash";

// The recorded table, and the lines of this run. Recording mode rewrites
// the section of one test; checking mode compares line by line.
class fingerprint_table {
public:
  explicit fingerprint_table(std::string section) : section_(section) {}
  ~fingerprint_table() {
    if (recording())
      write();
  }
  void add(const std::string &name, int status) {
    const std::string key = section_ + "/" + name;
    const std::string line = fingerprint_line(status);
    if (!recording()) {
      EXPECT_EQ(recorded(key), line) << key << "\n  columns: " << HEADER;
    }
    lines_.emplace_back(key, line);
  }

private:
  static bool recording() {
    return std::getenv("TOVRA_FINGERPRINT_RECORD") != nullptr;
  }
  static std::map<std::string, std::string> read_all() {
    std::map<std::string, std::string> table;
    std::ifstream in(TABLE);
    std::string line;
    while (std::getline(in, line)) {
      const size_t tab = line.find('\t');
      if (line.empty() || line[0] == '#' || tab == std::string::npos ||
          line.compare(0, tab, "case") == 0)
        continue;
      table[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return table;
  }
  static std::string recorded(const std::string &key) {
    static const std::map<std::string, std::string> table = read_all();
    const auto found = table.find(key);
    return found == table.end() ? "(not recorded)" : found->second;
  }
  // Keeps the other sections' lines, replaces this one's.
  void write() const {
    std::map<std::string, std::string> table = read_all();
    for (auto it = table.begin(); it != table.end();)
      it = it->first.rfind(section_ + "/", 0) == 0 ? table.erase(it)
                                                   : std::next(it);
    for (const auto &[key, line] : lines_)
      table[key] = line;
    std::ofstream out(TABLE);
    out << "# Recorded by tests/fingerprint_test.cpp; see there before "
           "editing.\n"
        << HEADER << "\n";
    for (const auto &[key, line] : table)
      out << key << "\t" << line << "\n";
  }
  std::string section_;
  std::vector<std::pair<std::string, std::string>> lines_;
};

class search_fingerprint : public loaded_module {};

// One problem from a fresh load, solved within the budget.
void fingerprint_one(fingerprint_table &table, const std::string &name,
                     const dimacs &formula, uint64_t budget = 0) {
  reset_to_load_state();
  SAT_init();
  dimacs_transfer(formula);
  table.add(name, solve_within(budget));
}

std::vector<fs::path> files_in(const fs::path &folder, const char *suffix) {
  std::vector<fs::path> files;
  for (const auto &entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > std::strlen(suffix) &&
        name.compare(name.size() - std::strlen(suffix), std::string::npos,
                     suffix) == 0)
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(search_fingerprint, command_line_fixtures) {
  fingerprint_table table("fixtures");
  std::vector<fs::path> files = files_in(SOURCE_DIR / "tests" / "cnf", ".cnf");
  files.push_back(SOURCE_DIR / "examples" / "queens8.cnf");
  for (const fs::path &file : files) {
    if (file.filename().string().rfind("error_", 0) == 0)
      continue;
    fingerprint_one(table, file.filename().string(), dimacs_read(file));
  }
}

// Random families --------------------------------------------------------

dimacs random_ksat(random_stream &rng, int var_n, int clause_n, int k) {
  dimacs formula;
  formula.var_n = static_cast<uint32_t>(var_n);
  for (int i = 0; i < clause_n; ++i) {
    std::vector<int> clause;
    while (static_cast<int>(clause.size()) < k) {
      const int var = rng.between(1, var_n);
      if (std::find(clause.begin(), clause.end(), var) != clause.end() ||
          std::find(clause.begin(), clause.end(), -var) != clause.end())
        continue;
      clause.push_back(rng.below(2) ? var : -var);
    }
    formula.clauses.push_back(clause);
  }
  return formula;
}

// 3-SAT clauses that all agree with a hidden assignment: satisfiable, and
// hard near the threshold.
dimacs planted_3sat(random_stream &rng, int var_n, int clause_n) {
  std::vector<int> hidden(static_cast<size_t>(var_n) + 1);
  for (int v = 1; v <= var_n; ++v)
    hidden[static_cast<size_t>(v)] = rng.below(2) ? v : -v;
  dimacs formula;
  while (static_cast<int>(formula.clauses.size()) < clause_n) {
    dimacs one = random_ksat(rng, var_n, 1, 3);
    const auto &clause = one.clauses[0];
    for (int x : clause)
      if (hidden[static_cast<size_t>(std::abs(x))] == x) {
        formula.clauses.push_back(clause);
        break;
      }
  }
  formula.var_n = static_cast<uint32_t>(var_n);
  return formula;
}

// Random parity constraints of three variables each, as CNF.
dimacs parity(random_stream &rng, int var_n, int constraint_n) {
  dimacs formula;
  formula.var_n = static_cast<uint32_t>(var_n);
  for (int c = 0; c < constraint_n; ++c) {
    const auto vars = random_ksat(rng, var_n, 1, 3).clauses[0];
    const int odd = rng.below(2);
    for (int signs = 0; signs < 8; ++signs) {
      // Excludes the assignment whose parity is wrong.
      int ones = 0;
      std::vector<int> clause;
      for (int i = 0; i < 3; ++i) {
        const int a = std::abs(vars[static_cast<size_t>(i)]);
        const bool value = (signs >> i) & 1;
        ones += value;
        clause.push_back(value ? -a : a);
      }
      if (ones % 2 != odd)
        formula.clauses.push_back(clause);
    }
  }
  return formula;
}

// A random graph coloured with k colours: one variable per vertex and colour.
dimacs colouring(random_stream &rng, int vertex_n, int edge_n, int k) {
  auto var = [k](int vertex, int colour) { return vertex * k + colour + 1; };
  dimacs formula;
  formula.var_n = static_cast<uint32_t>(vertex_n * k);
  for (int v = 0; v < vertex_n; ++v) {
    std::vector<int> some;
    for (int c = 0; c < k; ++c)
      some.push_back(var(v, c));
    formula.clauses.push_back(some);
  }
  for (int e = 0; e < edge_n; ++e) {
    const int a = rng.below(vertex_n), b = rng.below(vertex_n);
    if (a == b)
      continue;
    for (int c = 0; c < k; ++c)
      formula.clauses.push_back({-var(a, c), -var(b, c)});
  }
  return formula;
}

// Small formulas with duplicates, tautologies, units and empty clauses.
dimacs messy(random_stream &rng, int var_n, int clause_n) {
  dimacs formula;
  formula.var_n = static_cast<uint32_t>(var_n);
  formula.clauses = random_cnf(rng, var_n, clause_n, 6);
  return formula;
}

// The budget keeps the hardest of them (parity, pigeonhole) short.
TEST_F(search_fingerprint, random_families) {
  fingerprint_table table("random");
  const uint64_t budget = 20000;
  for (int seed = 1; seed <= 8; ++seed) {
    random_stream rng(static_cast<uint64_t>(seed));
    const std::string s = std::to_string(seed);
    fingerprint_one(table, "3sat-200-" + s, random_ksat(rng, 200, 852, 3),
                    budget);
    fingerprint_one(table, "5sat-70-" + s, random_ksat(rng, 70, 1480, 5),
                    budget);
    fingerprint_one(table, "planted-400-" + s, planted_3sat(rng, 400, 1680),
                    budget);
    fingerprint_one(table, "parity-40-" + s, parity(rng, 40, 38), budget);
    fingerprint_one(table, "colour-80-" + s, colouring(rng, 80, 190, 4),
                    budget);
    fingerprint_one(table, "messy-12-" + s, messy(rng, 12, 40));
  }
  fingerprint_one(table, "pigeonhole-8", dimacs{56, pigeonhole(8, 7)}, budget);
}

TEST_F(search_fingerprint, benchmark_instances_within_a_budget) {
  fingerprint_table table("bench");
  const char *const names[] = {
      "bmc-ibm-2",   "qg3-09",        "flat200-74", "ssa2670-141",    "hanoi4",
      "AProVE09-20", "manol-pipe-c9", "uuf250-050", "par16-2-c",      "ais12",
      "3bitadd_32",  "hole8",         "bmc-ibm-12", "cmu-bmc-barrel6"};
  for (const char *name : names) {
    const fs::path file =
        SOURCE_DIR / "bench" / "instances" / (std::string(name) + ".cnf.gz");
    fingerprint_one(table, name, dimacs_read(file), 8000);
  }
}

// Incremental sequences ------------------------------------------------------

// Adds the clause that excludes the current model on the first var_n
// variables, while the model is still on the trail.
void model_exclude(uint32_t var_n) {
  std::vector<int> clause;
  for (SAT_var v = 1; v <= var_n; ++v)
    clause.push_back(SAT_var_value(v) == VAL_TRUE ? -static_cast<int>(v)
                                                  : static_cast<int>(v));
  SAT_clause_new(static_cast<uint32_t>(clause.size()), lits_buffer(clause));
}

TEST_F(search_fingerprint, models_enumerated_by_clauses_added_after_sat) {
  fingerprint_table table("enumerate");
  random_stream rng(17);
  SAT_init();
  dimacs_transfer(random_ksat(rng, 70, 290, 3));
  for (int step = 0; step < 40 && SAT_solve() == SAT_STATUS_SAT; ++step) {
    table.add("step-" + std::to_string(step), SAT_STATUS_SAT);
    // Every other time on a restarted trail, else at the model's levels.
    if (step % 2 == 1)
      SAT_restart();
    model_exclude(step % 3 == 0 ? 70 : 45);
  }
  table.add("end", SAT_status_get());
}

TEST_F(search_fingerprint, blocked_variables_and_lemmas) {
  fingerprint_table table("blocked");
  random_stream rng(23);
  SAT_init();
  dimacs_transfer(random_ksat(rng, 120, 480, 3));
  for (SAT_var v = 1; v <= 120; v += 3)
    SAT_var_block_decide(v);
  table.add("blocked", SAT_solve());
  SAT_restart();
  for (SAT_var v = 1; v <= 120; v += 6)
    SAT_var_unblock_decide(v);
  table.add("half-unblocked", SAT_solve());
  SAT_restart();
  for (int i = 0; i < 20; ++i) {
    const auto lemma = random_ksat(rng, 120, 1, 4).clauses[0];
    SAT_clause_new_lemma(static_cast<uint32_t>(lemma.size()),
                         lits_buffer(lemma));
  }
  table.add("lemmas", SAT_solve());
}

TEST_F(search_fingerprint, reduced_models) {
  fingerprint_table table("model_reduce");
  for (const uint32_t flags : {0u, 1u, 2u, 3u}) {
    reset_to_load_state();
    random_stream rng(31);
    SAT_init();
    dimacs_transfer(random_ksat(rng, 150, 500, 3));
    for (int i = 0; i < 30; ++i) {
      const auto lemma = random_ksat(rng, 150, 1, 3).clauses[0];
      SAT_clause_new_lemma(static_cast<uint32_t>(lemma.size()),
                           lits_buffer(lemma));
    }
    ASSERT_EQ(SAT_solve(), SAT_STATUS_SAT);
    SAT_lit *lits = nullptr;
    uint32_t n = 0;
    SAT_model_reduce(&lits, &n, flags);
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint32_t i = 0; i < n; ++i)
      hash = fnv1a(hash, lits[i]);
    std::free(lits);
    table.add("flags-" + std::to_string(flags) + "-kept-" + std::to_string(n) +
                  "-" + std::to_string(hash % 1000003),
              SAT_STATUS_SAT);
  }
}

TEST_F(search_fingerprint, problems_sharing_the_loaded_module) {
  // The restart schedule, the learnt limit and the clause-activity
  // increment run on from one problem to the next.
  fingerprint_table table("shared_module");
  for (int seed = 1; seed <= 6; ++seed) {
    random_stream rng(static_cast<uint64_t>(100 + seed));
    SAT_init();
    dimacs_transfer(random_ksat(rng, 150, 639, 3));
    table.add("problem-" + std::to_string(seed), SAT_solve());
    SAT_done();
  }
}

} // namespace
