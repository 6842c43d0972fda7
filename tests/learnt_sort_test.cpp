// The learnt-clause order of a reduction against Tovra_qsort with learnt_cmp:
// both run the quicksort of sort/quicksort.h, the learnt sort on copied
// (activity, id) keys with its own comparison and exchanges. They must give
// the same permutation, ties included, since the order of equal activities
// decides which clauses a reduction keeps.
#include <algorithm>
#include <vector>

#include "oracle.h"

namespace {

class learnt_sort : public fresh_solver {
protected:
  // Records 1 to n, so that every id has an activity slot.
  static void make_records(uint32_t n) {
    for (uint32_t k = 0; k < n; ++k)
      clause_new(0, nullptr, 0, 0, 0);
  }
};

std::vector<SAT_clause_id> by_generic_sort(std::vector<SAT_clause_id> ids) {
  Tovra_qsort(ids.data(), static_cast<uint32_t>(ids.size()),
              sizeof(SAT_clause_id), learnt_cmp);
  return ids;
}

std::vector<SAT_clause_id> by_learnts_sort(std::vector<SAT_clause_id> ids) {
  learnts_sort(ids.data(), static_cast<uint32_t>(ids.size()));
  return ids;
}

TEST_F(learnt_sort, gives_the_generic_sorts_permutation_on_random_arrays) {
  constexpr uint32_t max_n = 2000;
  make_records(max_n);
  const uint64_t seed = 0x1EA27501;
  random_stream rng(seed);
  for (int round = 0; round < 300; ++round) {
    // Few distinct activities give long runs of ties, where the order is
    // the sort's own; many give few. Every short length, where the pivot
    // rules change, is tried with ties.
    const int distinct = round % 3 == 0 ? 1 : round % 3 == 1 ? 4 : 1000000;
    const uint32_t n = static_cast<uint32_t>(
        round < 150 ? round / 3 : rng.between(0, static_cast<int>(max_n)));
    SCOPED_TRACE(::testing::Message()
                 << "seed " << seed << ", round " << round << ", n " << n
                 << ", distinct " << distinct);
    std::vector<SAT_clause_id> ids;
    for (SAT_clause_id k = 1; k <= max_n; ++k)
      solver.clause_activity[k] = static_cast<double>(rng.below(distinct));
    for (uint32_t i = 0; i < n; ++i)
      ids.push_back(static_cast<SAT_clause_id>(rng.between(1, max_n)));
    if (round % 5 == 4)
      std::sort(ids.begin(), ids.end());
    ASSERT_EQ(by_learnts_sort(ids), by_generic_sort(ids));
  }
}

TEST_F(learnt_sort, orders_by_falling_activity) {
  make_records(5);
  const double activities[] = {0.0, 3.0, 1.0, 4.0, 1.5, 9.0};
  for (SAT_clause_id k = 1; k <= 5; ++k)
    solver.clause_activity[k] = activities[k];
  EXPECT_EQ(by_learnts_sort({1, 2, 3, 4, 5}),
            (std::vector<SAT_clause_id>{5, 3, 1, 4, 2}));
}

} // namespace
