% SAT  Decide a propositional formula in conjunctive normal form.
%
%   sat(0)            starts an empty problem (releasing any problem held)
%   r = sat(k, M)     adds the clauses of M to the problem and solves it
%   [r, x] = sat(k, M)   also returns a model
%   sat(2)            releases the problem and its memory
%
%   Any command k other than 0 and 2 solves (1 by convention). Clauses
%   accumulate: each solve answers for every clause given since sat(0), and
%   once a solve has answered unsatisfiable every later one does too, until
%   sat(2) and sat(0) start a new problem. A solve without a problem starts
%   one itself, as sat(0) would.
%
%   The clause matrix M is a real double matrix, dense or sparse, laid out
%   differently by storage:
%     dense   one clause per row,    one variable per column
%     sparse  one variable per row,  one clause per column
%   so M and sparse(M') hold the same formula. An entry of exactly 1 is the
%   positive literal of its variable, any other entry its negative literal
%   (-1 by convention; 2, 0.5, Inf and NaN count as negative too). In a dense
%   matrix an entry is present when it is not 0 (NaN is present); in a sparse
%   matrix every stored entry is present, even a stored 0. A row (dense) or
%   column (sparse) with no entries is the empty clause, which no assignment
%   satisfies.
%
%   sat prints satis or unsatis. r is 1 (satisfiable) or 0 (unsatisfiable).
%   x is a V-by-1 column for the V variables of M: +1 for true, -1 for false
%   when r is 1, all zeros when r is 0.
%
%   Errors (identifier: cause):
%     sat                no argument
%     sat:command        first argument not a non-empty real double array
%     sat_solver:rhs     a solve without exactly two arguments
%     sat_solver:lhs     a solve asking for no output, or for more than two
%     sat_solver:matrix  M not a real two-dimensional double matrix
%     sat_solver:size    more than 1073741823 variables or clauses, or a
%                        clause of more than 134217727 literals
%     sat_solver:memory  no memory for a clause (the clauses before it stay)
%     sat_solver         the solver gave neither answer
%
%   Example: (x1 or not x2) and x2
%     sat(0);
%     [r, x] = sat(1, [1 -1; 0 1])             % satis, r = 1, x = [1; 1]
%     [r, x] = sat(1, sparse([1 0; -1 1]))     % the same clauses again
%     r = sat(1, [0 -1])                       % adds (not x2): unsatis, r = 0
%     sat(2);
%
%   sat is a MEX function; this file holds only its help text.
