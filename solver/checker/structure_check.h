// A whole-structure check of the solver between operations: trail, levels,
// assignment, reasons, marks, clause table, learnt list, watches and
// decision heap, each against the others. For tests and fuzz targets only;
// it walks every structure, so the solver itself never calls it.
#ifndef TOVRA_TESTS_STRUCTURE_CHECK_H
#define TOVRA_TESTS_STRUCTURE_CHECK_H

#include <string>

// The first broken invariant, in words, or an empty string when the state
// is consistent (a released solver always is). The heap order and the watch
// entries are also asserted by check_heap and check_watches, which end the
// process when they fail.
std::string structure_fault();

#endif
