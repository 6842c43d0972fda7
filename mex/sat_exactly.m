function [C, top] = sat_exactly(lits, k, top)
  % SAT_EXACTLY  Clauses saying that exactly k of some literals are true.
  %
  %   [C, top] = sat_exactly(lits, k, top) returns clauses C, a cell array
  %   of signed-literal rows as sat takes them, that a model satisfies
  %   exactly when k of the signed literals lits are true (a literal listed
  %   twice counts twice): the clauses of sat_atmost and sat_atleast
  %   together. The clauses use new variables top + 1, top + 2, ... beside
  %   those of lits; the second output is the highest variable used, to pass
  %   on as top to the next constraint. Without top, the new variables start
  %   after max(abs(lits)).
  %
  %   Errors: sat_exactly:usage, sat_exactly:lits, sat_exactly:k and
  %   sat_exactly:top, as for sat_atmost.
  %
  %   Example: exactly one colour of three for a node
  %     C = sat_exactly([1 2 3], 1);
  %     sat(0); [r, x] = sat(1, C);             % satis, one x(1:3) is 1
  %
  %   See also sat, sat_atmost, sat_atleast.
  if (nargin < 3)
    top = [];
  end
  if (nargin < 2)
    k = [];
  end
  [lits, k, top] = cardinality_arguments('sat_exactly', nargin, lits, k, top);
  [at_most, top] = sat_atmost(lits, k, top);
  [at_least, top] = sat_atleast(lits, k, top);
  C = [at_most, at_least];
end

%!test
%! C = sat_exactly([1 2 3], 1);
%! sat(0); [r, x] = sat(1, C, struct('quiet', true));
%! assert(r == 1 && sum(x(1:3) == 1) == 1);
%! sat(0); assert(sat(1, [C, {-1, -2, -3}], struct('quiet', true)), 0);
%! sat(2);
%!error <sat_exactly: top must be a whole number> sat_exactly([1 2], 1, -1)

%!demo
%! % Three talks into two slots: each talk in exactly one slot, at most two
%! % talks a slot, and talks 1 and 2 (same speaker) apart. Variable
%! % 3 * (slot - 1) + talk: talk in slot.
%! v = @(talk, slot) 3 * (slot - 1) + talk;
%! C = {};
%! top = 6;
%! for talk = 1:3
%!   [clauses, top] = sat_exactly([v(talk, 1), v(talk, 2)], 1, top);
%!   C = [C, clauses];
%! end
%! for slot = 1:2
%!   [clauses, top] = sat_atmost(v(1:3, slot), 2, top);
%!   C = [C, clauses, {-[v(1, slot), v(2, slot)]}];
%! end
%! sat(0);
%! [r, x] = sat(1, C);
%! slot_of_talk = 1 + (x(v(1:3, 2)) == 1)'
%! sat(2);
