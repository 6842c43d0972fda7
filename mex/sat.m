% SAT  Decide a propositional formula in conjunctive normal form.
%
%   sat(0)            starts an empty problem (releasing any problem held)
%   r = sat(k, M)     adds the clauses of M to the problem and solves it
%   [r, x] = sat(k, M)   also returns a model
%   [r, x, stats] = sat(k, M, opts)   with options, and the solve's figures
%   sat(2)            releases the problem and its memory
%
%   Any command k other than 0 and 2 solves (1 by convention). Clauses
%   accumulate: each solve answers for every clause given since sat(0), and
%   once a solve has answered unsatisfiable every later one does too (an
%   answer under opts.assumptions excepted, see below), until sat(2) and
%   sat(0) start a new problem. A solve without a problem starts one
%   itself, as sat(0) would. Called without an output, sat(1, M) gives its
%   answer r in ans; sat(1, {}) or sat(1, []) solves again without adding
%   a clause.
%
%   Orientation: a dense and a sparse matrix hold their clauses the other
%   way round, so sparse(M) of a dense M is a different formula:
%     dense   one clause per ROW,    one variable per column
%               sat(1, [1 -1; 0 1])          % (x1 or not x2) and x2
%     sparse  one variable per ROW,  one clause per COLUMN
%               sat(1, sparse([1 0; -1 1]))  % the same two clauses
%   M and sparse(M') hold the same formula. An entry of exactly 1 is the
%   positive literal of its variable, any other entry its negative literal
%   (-1 by convention; 2, 0.5, Inf and NaN count as negative too). In a dense
%   matrix an entry is present when it is not 0 (NaN is present); in a sparse
%   matrix every stored entry is present. A row (dense) or column (sparse)
%   with no entries is the empty clause, which no assignment satisfies. M may
%   be double, logical (true is the positive literal) or of an integer class
%   (int8 +1/-1 reads as it looks), with the same rule for its entries.
%
%   Clauses as signed literals: a cell array of rows, one clause each,
%     sat(1, {[1 -3], [2 3 -1]})    % (x1 or not x3) and (x2 or x3 or not x1)
%   each entry a nonzero integer v (variable abs(v), negated when v < 0), in
%   a double or integer vector; [] is the empty clause. A bad entry (0, a
%   fraction, NaN, Inf, beyond 1073741823) is an error and adds nothing.
%   With a cell array, x covers every variable of the problem.
%
%   sat prints satis or unsatis. r is 1 (satisfiable) or 0 (unsatisfiable).
%   x is a V-by-1 column for the V variables of M: +1 for true, -1 for false
%   when r is 1, all zeros otherwise.
%
%   Options, a struct opts (every field optional):
%     time_limit      seconds of search; Inf for none
%     conflict_limit  conflicts of this solve; Inf for none
%     quiet           true: print no verdict (for loops over many solves)
%     verbose         true: print a progress line every few thousand
%                     conflicts and at each reduction of learnt clauses
%     assumptions     a vector of signed literals, as in a cell array's
%                     clause ([3 -7]: x3 and not x7), that hold for this
%                     solve only
%     reduce          true: x keeps only the values the clauses need, and
%                     is 0 for every other variable (either value will do)
%     profile         'modern': search this solve with the modern profile
%                     (glue tiers, moving-average and stable restarts,
%                     target phases), deterministic too but with its own
%                     models and counts; 'default' (the default): the
%                     standard search
%   When a limit ends the search first, r is -1 (unknown), sat prints
%   unknown (unless quiet) and x is all zeros; the problem keeps its clauses
%   and what the search learnt, and the next solve goes on from there.
%   The search has time_limit to itself; the work before it (checking the
%   clauses, creating the variables, adding the clauses) stops once
%   time_limit has passed since the call, and the call then answers as a
%   stopped search does: r is -1, the clauses added before the stop stay
%   (none when it came while the clauses were checked), and the next call
%   adds the rest if it is given them again.
%   Ctrl-C stops a running solve within a fraction of a second, and the
%   work before the search as well: sat ends with the usual interrupt, the
%   problem stays as before the call plus the clauses it added, and the
%   next call works.
%
%   stats is a struct with what this solve did: conflicts, decisions,
%   propagations, restarts, learnt_clauses, learnt_literals,
%   minimised_literals, reductions, deleted_clauses, simplifications, and
%   solve_time in seconds; with opts.assumptions also failed.
%
%   Assumptions. r is 0 when the clauses and the assumptions together are
%   unsatisfiable; stats.failed is then the row of the failed assumptions,
%   some of the assumptions that the clauses alone refute (empty when the
%   clauses are unsatisfiable without any). The problem keeps its clauses
%   and stays usable: the next solve without those assumptions may well be
%   satisfiable. A model satisfies every assumption, and x covers the
%   assumptions' variables too.
%
%   A removable clause gets an activation variable of its own, a variable
%   no other clause names: the clause (C or not a) holds while a is assumed,
%   and the unit (not a) removes it for good.
%     sat(0);
%     sat(1, {[1 2], [-1 -3], [-2 -4]});  % x3 enables (not x1), x4 (not x2)
%     [r, x, st] = sat(1, {}, struct("assumptions", [3 4]))  % r = 0
%     st.failed                           % [3 4]: both together are too much
%     r = sat(1, {}, struct("assumptions", 3))               % r = 1
%     sat(1, {-4});                       % (not x2) is gone for good
%
%   The smallest T: the clauses that hold only "within T" carry the
%   activation variable a(T), and each solve assumes one of them
%   (examples/fewest_colours.m works this through for a graph colouring).
%     for T = T_max:-1:1
%       sat(1, within(T, a(T)));          % your clauses, each with -a(T)
%       [r, x] = sat(1, {}, struct("assumptions", a(T), "quiet", true));
%       if (r != 1) break; end
%       best = x;                         % a model within T
%     end
%
%   Errors (identifier: cause):
%     sat                no argument
%     sat:command        first argument not a non-empty real double array
%     sat_solver:rhs     a solve without the clauses, or with a third
%                        argument that is not a struct, or with more
%     sat_solver:lhs     a solve asking for more than three outputs
%     sat_solver:matrix  M not a real two-dimensional double, logical or
%                        integer matrix, nor a cell array
%     sat_solver:cell    a clause of a cell array not a real double or
%                        integer vector
%     sat_solver:literal a bad entry in a cell array's clause
%     sat_solver:options an unknown option or a bad value
%     sat_solver:size    more than 1073741823 variables or clauses, or a
%                        clause of more than 134217727 literals; or the
%                        solver reached its clause limit (learnt clauses
%                        count too): the problem was released
%     sat_solver:memory  more variables than the free memory can hold, or
%                        no memory for a clause (the clauses before it
%                        stay); or the solver ran out of memory while it
%                        grew: the problem was released, and sat(0) starts
%                        a new one (the session goes on either way)
%     sat_solver         the solver gave no answer
%
%   Example: (x1 or not x2) and x2
%     sat(0);
%     [r, x] = sat(1, [1 -1; 0 1])             % satis, r = 1, x = [1; 1]
%     [r, x] = sat(1, sparse([1 0; -1 1]))     % the same clauses again
%     r = sat(1, {-2})                         % adds (not x2): unsatis, r = 0
%     sat(2);
%
%   See also sat_read_dimacs, sat_write_dimacs.
%
%   sat is a MEX function; this file holds only its help text.
