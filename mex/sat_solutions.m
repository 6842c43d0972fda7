function [X, r] = sat_solutions(n, vars, opts)
  % SAT_SOLUTIONS  List the models of the current problem.
  %
  %   X = sat_solutions(n) returns up to n models (Inf: all of them) of the
  %   current problem, the clauses given to sat since sat(0), as the rows of
  %   a matrix of +1 (true) and -1 (false), one column per variable of the
  %   problem. No two rows are the same.
  %
  %   X = sat_solutions(n, vars) projects the models onto the variables
  %   vars (a vector of positive integers; [] or omitted: every variable of
  %   the problem): column j is variable vars(j), and no two rows agree on
  %   all of vars, so that each assignment of vars that some model extends
  %   comes once. A variable of vars that no clause names is free: both of
  %   its values come.
  %
  %   [X, r] = sat_solutions(n, vars, opts) takes the options of sat, and
  %   says how the listing ended:
  %     r = 0    X holds every solution: none is left
  %     r = 1    X holds n solutions; there may be more
  %     r = -1   a limit stopped the search: X holds those found so far
  %   Without the second output, a limit that stops the search raises the
  %   warning sat_solutions:limit.
  %
  %   Options (every field optional):
  %     time_limit, conflict_limit   for the whole listing, not each solve
  %     quiet          true: print nothing (otherwise one line at the end:
  %                    how many solutions, and whether they are all)
  %     verbose        as for sat, for each solve
  %     assumptions    list only the models in which these literals hold
  %
  %   The problem answers afterwards exactly as before: each model found is
  %   forbidden by a clause (not a or C), where a is a new variable that
  %   each solve assumes, and at the end the unit clause (not a) satisfies
  %   all of them for good. The problem gains that one variable, and x of a
  %   later sat(1, {}) covers it (and any variable of vars that was new).
  %   Ctrl-C leaves the clauses found so far in place, which hold only
  %   while a is assumed: the answers are still those of before.
  %
  %   Each solution costs one solve, which goes on from what the solver
  %   learnt for the solutions before it.
  %
  %   Errors: sat_solutions:usage (wrong number of arguments, opts not a
  %   struct), sat_solutions:n (not a whole number >= 0 or Inf),
  %   sat_solutions:vars (not a vector of integers from 1 to 1073741823),
  %   sat_solutions:options (reduce, which a listing cannot use); an
  %   option that sat refuses, with sat's identifier, before anything is
  %   added.
  %
  %   Example: exactly one of x1, x2 and at most one of x3, x4, listed on
  %   x1, x2 and x3 (x4 can always give way, so x3 takes both values)
  %     sat(0);
  %     sat(1, {[1 2], [-1 -2], [-3 -4]}, struct('quiet', true));
  %     X = sat_solutions(Inf, [1 2 3])       % 4 solutions (all of them)
  %
  %   See also sat, sat_minimize.
  if (nargin < 1 || nargin > 3)
    error('sat_solutions:usage', 'usage: [X, r] = sat_solutions(n, vars, opts)');
  end
  if (nargin < 2)
    vars = [];
  end
  if (nargin < 3)
    opts = struct();
  end
  if (~(isnumeric(n) && isreal(n) && isscalar(n) && n >= 0 && ...
        (n == fix(n) || n == Inf)))
    error('sat_solutions:n', 'sat_solutions: n must be a whole number from 0, or Inf');
  end
  all_vars = isempty(vars);
  valid = (isnumeric(vars) && isreal(vars) && ~issparse(vars) && ...
           (isvector(vars) || isempty(vars)));
  if (valid)
    vars = double(vars(:)');
    valid = all(vars >= 1 & vars == fix(vars) & vars <= 1073741823);
  end
  if (~valid)
    error('sat_solutions:vars', ['sat_solutions: vars must be a vector ' ...
          'of integers from 1 to 1073741823']);
  end
  if (~isstruct(opts) || ~isscalar(opts))
    error('sat_solutions:usage', 'usage: [X, r] = sat_solutions(n, vars, opts)');
  end
  if (isfield(opts, 'reduce'))
    error('sat_solutions:options', ['sat_solutions: reduce cannot be ' ...
          'used: every row assigns every variable of vars']);
  end
  [solve, budget, quiet] = toolbox_options(opts);

  % The first solve, without the activation variable: it says how many
  % variables the problem has (x covers them), and when there is no model
  % the problem is left untouched.
  started = clock();
  [r, x, stats] = sat(1, {}, solve);
  conflicts = stats.conflicts;
  user_assumptions = [];
  if (isfield(solve, 'assumptions'))
    user_assumptions = double(solve.assumptions(:)');
  end
  if (all_vars)
    vars = 1:numel(x);
  end
  X = zeros(0, numel(vars));
  if (r ~= 1 || n == 0)
    listing_report(X, r, quiet, nargout);
    return;
  end
  x(end + 1:max([vars, 0]), 1) = -1;  % free: not yet named by any clause
  a = max([numel(x), vars]) + 1;
  solve.assumptions = [user_assumptions, a];
  X = zeros(min(n, 1024), numel(vars));
  found = 0;
  while (true)
    found = found + 1;
    if (found > size(X, 1))
      X = [X; zeros(size(X))];
    end
    X(found, :) = x(vars)';
    if (found >= n)
      r = 1;
      break;
    end
    [solve, out_of_budget] = budget_left(solve, budget, started, conflicts);
    if (out_of_budget)
      r = -1;
      break;
    end
    [r, x, stats] = sat(1, {[-a, -x(vars)' .* vars]}, solve);
    conflicts = conflicts + stats.conflicts;
    if (r ~= 1)
      break;
    end
  end
  X = X(1:found, :);
  % Satisfies every blocking clause for good. sat adds a clause only with
  % a solve, whose answer is known here (there is a model): one conflict
  % is all it may spend.
  sat(1, {-a}, struct('quiet', true, 'conflict_limit', 1));
  listing_report(X, r, quiet, nargout);
end

function listing_report(X, r, quiet, output_n)
  found = size(X, 1);
  if (r == -1 && output_n < 2)
    warning('sat_solutions:limit', ['sat_solutions: a limit stopped the ' ...
            'search after %d solutions'], found);
  end
  if (quiet)
    return;
  end
  ends = {'a limit stopped the search', 'all of them', 'there may be more'};
  plural = {'s', ''};
  fprintf('%d solution%s (%s)\n', found, plural{1 + (found == 1)}, ends{r + 2});
end

%!test
%! % The eight queens have 92 solutions, and the problem is as before.
%! v = @(row, col) 8 * (row - 1) + col;
%! C = {};
%! top = 64;
%! for i = 1:8
%!   [clauses, top] = sat_exactly(v(i, 1:8), 1, top);
%!   C = [C, clauses];
%! end
%! [i, j] = meshgrid(1:64);
%! [ri, ci, rj, cj] = deal(ceil(i / 8), mod(i - 1, 8), ceil(j / 8), mod(j - 1, 8));
%! attack = i < j & (ci == cj | abs(ri - rj) == abs(ci - cj));
%! C = [C, num2cell(-[i(attack), j(attack)], 2)'];
%! sat(0);
%! sat(1, C, struct('quiet', true));
%! [X, r] = sat_solutions(Inf, 1:64, struct('quiet', true));
%! assert(size(X), [92 64]);
%! assert(r, 0);
%! assert(size(unique(X, 'rows'), 1), 92);
%! assert(all(sum(X == 1, 2) == 8));
%! assert(sat(1, {}, struct('quiet', true)), 1);
%! sat(2);
%!test
%! % Projected: x3 is free once x1 and x2 are chosen; n stops early.
%! sat(0);
%! sat(1, {[1 2], [-1 -2], [-3 -4]}, struct('quiet', true));
%! [X, r] = sat_solutions(Inf, [1 2 3], struct('quiet', true));
%! assert(sortrows(X), [-1 1 -1; -1 1 1; 1 -1 -1; 1 -1 1]);
%! assert(r, 0);
%! [X, r] = sat_solutions(3, [1 2 3], struct('quiet', true));
%! assert(size(X, 1) == 3 && r == 1);
%! sat(2);
%!test
%! % No model: no row, and nothing added.
%! sat(0);
%! sat(1, {1, -1}, struct('quiet', true));
%! [X, r] = sat_solutions(Inf, [], struct('quiet', true));
%! assert(size(X), [0 1]);
%! assert(r, 0);
%! sat(2);
%!error <n must be a whole number> sat_solutions(-1)
%!error <vars must be a vector> sat_solutions(Inf, [1 0])
%!error <reduce cannot be used> sat_solutions(1, [], struct('reduce', true))

%!demo
%! % The ways of colouring a path of three nodes with two colours, the ends
%! % of each edge apart: variable node is true for the first colour.
%! sat(0);
%! sat(1, {[1 2], [-1 -2], [2 3], [-2 -3]}, struct('quiet', true));
%! X = sat_solutions(Inf)
%! % The problem is as it was: a model still comes out.
%! [r, x] = sat(1, {})
%! sat(2);
