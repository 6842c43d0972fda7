function [C, top] = sat_atleast(lits, k, top)
  % SAT_ATLEAST  Clauses saying that at least k of some literals are true.
  %
  %   [C, top] = sat_atleast(lits, k, top) returns clauses C, a cell array
  %   of signed-literal rows as sat takes them, that a model satisfies
  %   exactly when at least k of the signed literals lits are true (a
  %   literal listed twice counts twice). The clauses use new variables top
  %   + 1, top + 2, ... beside those of lits; the second output is the
  %   highest variable used, to pass on as top to the next constraint.
  %   Without top, the new variables start after max(abs(lits)).
  %
  %   The encoding is a sequential counter: O(n * min(k, n - k)) clauses for
  %   n literals, and unit propagation alone draws every conclusion of the
  %   constraint (once n - k literals are false, the others are true). k > n
  %   gives the empty clause (no model), k <= 0 no clause, k = 1 the one
  %   clause lits.
  %
  %   Errors: sat_atleast:usage, sat_atleast:lits, sat_atleast:k and
  %   sat_atleast:top, as for sat_atmost.
  %
  %   Example: at least two of x1, x2, x3, and not x1
  %     C = sat_atleast([1 2 3], 2);
  %     sat(0); [r, x] = sat(1, [C, {-1}]);     % satis, x(2:3) = [1; 1]
  %
  %   See also sat, sat_atmost, sat_exactly.
  if (nargin < 3)
    top = [];
  end
  if (nargin < 2)
    k = [];
  end
  [lits, k, top] = cardinality_arguments('sat_atleast', nargin, lits, k, top);
  n = numel(lits);
  if (k > n)
    C = {[]};
  elseif (k <= 0)
    C = cell(1, 0);
  elseif (k == n)
    C = num2cell(lits);
  elseif (k <= n - k)
    [C, top] = counter_at_least(lits, k, top);
  else
    [C, top] = counter_at_most(-lits, n - k, top);
  end
end

%!test
%! [C, top] = sat_atleast([1 2 3], 2);
%! sat(0); [r, x] = sat(1, [C, {-1}], struct('quiet', true));
%! assert(r == 1 && isequal(x(2:3), [1; 1]));
%! sat(0); assert(sat(1, [C, {-1, -2}], struct('quiet', true)), 0);
%! sat(2);
%!assert(sat_atleast([4 -5], 1), {[4 -5]})
%!error <sat_atleast: k must be a whole number> sat_atleast([1 2], NaN)
