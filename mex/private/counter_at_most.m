function [C, top] = counter_at_most(lits, k, top)
  % At most k of lits true, for 1 <= k < numel(lits), as a sequential
  % counter: register variable s(i, j) is forced true once j of lits(1:i)
  % are, and a literal that would make the count k + 1 is refused. Unit
  % propagation alone keeps the constraint: once k literals are true it
  % makes every other one false. (n - 1) * k new variables, about 2 n k
  % clauses.
  n = numel(lits);
  s = reshape(top + (1:(n - 1) * k), k, n - 1)';  % s(i, j), i < n
  top = top + (n - 1) * k;
  i = (2:n - 1)';
  % A true literal raises the count: x(i) -> s(i, 1); x(i) and s(i-1, j-1)
  % -> s(i, j). The count never falls: s(i-1, j) -> s(i, j).
  [ii, jj] = ndgrid(i, 2:k);
  raise = [-lits(ii(:))', -s(sub2ind(size(s), ii(:) - 1, jj(:) - 1)), ...
           s(sub2ind(size(s), ii(:), jj(:)))];
  [ii, jj] = ndgrid(i, 1:k);
  keep = [-s(sub2ind(size(s), ii(:) - 1, jj(:))), ...
          s(sub2ind(size(s), ii(:), jj(:)))];
  first = [-lits(1:n - 1)', s(1:n - 1, 1)];
  % The first literal counts at most one; no literal may be the (k+1)-th.
  start = -s(1, 2:k)';
  refuse = [-lits(2:n)', -s(1:n - 1, k)];
  C = [num2cell(start, 2); num2cell([first; keep; refuse], 2); ...
       num2cell(raise, 2)]';
end
