function [C, top] = sat_atmost(lits, k, top)
  % SAT_ATMOST  Clauses saying that at most k of some literals are true.
  %
  %   [C, top] = sat_atmost(lits, k, top) returns clauses C, a cell array of
  %   signed-literal rows as sat takes them, that a model satisfies exactly
  %   when at most k of the signed literals lits are true (a literal listed
  %   twice counts twice). The clauses use new variables top + 1, top + 2,
  %   ... beside those of lits; the second output is the highest variable
  %   used, to pass on as top to the next constraint. Without top, the new
  %   variables start after max(abs(lits)).
  %
  %   The encoding is a sequential counter: O(n * min(k, n - k)) clauses for
  %   n literals, and unit propagation alone draws every conclusion of the
  %   constraint (once k literals are true, the others are false). k < 0
  %   gives the empty clause (no model), k >= n no clause.
  %
  %   Errors: sat_atmost:usage (wrong number of arguments), sat_atmost:lits
  %   (not a vector of nonzero integers from -1073741823 to 1073741823),
  %   sat_atmost:k (not a whole number), sat_atmost:top (not a whole number
  %   from max(abs(lits)) to 1073741823).
  %
  %   Example: at most one of x1, x2, x3, and x1 and x2 as units
  %     C = sat_atmost([1 2 3], 1);
  %     sat(0); r = sat(1, [C, {1, 2}])         % unsatis, r = 0
  %
  %   See also sat, sat_atleast, sat_exactly.
  if (nargin < 3)
    top = [];
  end
  if (nargin < 2)
    k = [];
  end
  [lits, k, top] = cardinality_arguments('sat_atmost', nargin, lits, k, top);
  n = numel(lits);
  if (k < 0)
    C = {[]};
  elseif (k >= n)
    C = cell(1, 0);
  elseif (k == 0)
    C = num2cell(-lits);
  elseif (k <= n - k)
    [C, top] = counter_at_most(lits, k, top);
  else
    [C, top] = counter_at_least(-lits, n - k, top);
  end
end

%!test
%! % At most 2 of 4: any two true is a model, any three none.
%! [C, top] = sat_atmost([1 2 3 4], 2);
%! assert(top > 4);
%! sat(0); assert(sat(1, [C, {1, 3}], struct('quiet', true)), 1);
%! sat(0); assert(sat(1, [C, {1, 3, 4}], struct('quiet', true)), 0);
%! sat(2);
%!test
%! % The new variables come after top, and the second output is the last.
%! [C, top] = sat_atmost([-1 2 3], 1, 10);
%! vars = abs([C{:}]);
%! assert(min(vars(vars > 3)) == 11 && max(vars) == top);
%!error <sat_atmost: k must be a whole number> sat_atmost([1 2], 1.5)
%!error <lits must be a vector> sat_atmost([1 0], 1)
%!error <top must be a whole number> sat_atmost([1 5], 1, 4)
