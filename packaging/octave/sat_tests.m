
%!demo
%! % Colour the corners of a square with two colours, neighbours apart:
%! % variable c (corner) is true for the first colour.
%! sat(0);
%! [r, x] = sat(1, {[1 2], [-1 -2], [2 3], [-2 -3], [3 4], [-3 -4], ...
%!                  [4 1], [-4 -1]})
%! % A triangle cannot be coloured so: sat answers unsatis, r = 0.
%! sat(0);
%! r = sat(1, {[1 2], [-1 -2], [2 3], [-2 -3], [3 1], [-3 -1]})
%! sat(2);

%!shared q
%! q = struct('quiet', true);
%!test
%! % The three input forms hold the same formula.
%! sat(0); [r, x] = sat(1, [1 -1; 0 1], q);
%! assert(r, 1); assert(x, [1; 1]);
%! sat(0); [r, x] = sat(1, sparse([1 0; -1 1]), q);
%! assert(r, 1); assert(x, [1; 1]);
%! sat(0); [r, x] = sat(1, {[1 -2], 2}, q);
%! assert(r, 1); assert(x, [1; 1]);
%! sat(2);
%!test
%! % Clauses accumulate until sat(0) starts anew.
%! sat(0);
%! assert(sat(1, {[1 2]}, q), 1);
%! assert(sat(1, {-1, -2}, q), 0);
%! sat(0);
%! assert(sat(1, {-1}, q), 1);
%! sat(2);
%!test
%! % A limit that stops the search gives -1 and keeps the problem.
%! n = 7;
%! v = @(p, h) (p - 1) * n + h;
%! C = arrayfun(@(p) v(p, 1:n), 1:n + 1, 'UniformOutput', false);
%! for h = 1:n
%!   for p = 1:n + 1
%!     for s = p + 1:n + 1
%!       C{end + 1} = -[v(p, h), v(s, h)];
%!     end
%!   end
%! end
%! sat(0);
%! [r, x] = sat(1, C, struct('quiet', true, 'conflict_limit', 10));
%! assert(r, -1); assert(all(x == 0));
%! sat(2);
%!error <sat_solver:literal|literal must be a nonzero integer> sat(1, {[1 0]})
%!error <options> sat(1, {1}, struct('bogus', 1))
