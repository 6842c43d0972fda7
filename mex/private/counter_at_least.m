function [C, top] = counter_at_least(lits, k, top)
  % At least k of lits true, for 1 <= k <= numel(lits), as a sequential
  % counter read downwards: t(i, j) (j <= i) claims that j of lits(1:i) are
  % true, t(n, k) is asserted, and each claim needs its literal or the claim
  % before it. Unit propagation alone keeps the constraint: once n - k
  % literals are false it makes every other one true. About n k new
  % variables and 2 n k clauses.
  n = numel(lits);
  if (k == 1)
    C = {lits};
    return;
  end
  % Claims t(i, j) for i < n and j <= min(i, k), numbered row by row, and
  % t(n, k) last.
  t = zeros(n, k);
  mask = bsxfun(@le, (1:k), (1:n - 1)');
  used = nnz(mask);
  t([mask; false(1, k)]) = top + (1:used);  % column-major order
  t(n, k) = top + used + 1;
  top = top + used + 1;
  [ii, jj] = find(t);
  claim = t(sub2ind(size(t), ii, jj));
  % t(i, j) -> t(i-1, j) or lits(i): with t(i-1, j) absent (j = i, or row
  % 1), the literal alone.
  below = zeros(size(ii));
  inner = ii > 1;
  below(inner) = t(sub2ind(size(t), ii(inner) - 1, jj(inner)));
  both = below ~= 0;
  needs_two = [-claim(both), below(both), lits(ii(both))'];
  needs_one = [-claim(~both), lits(ii(~both))'];
  % t(i, j) -> t(i-1, j-1) for j >= 2.
  step = jj > 1;
  count_down = [-claim(step), ...
                t(sub2ind(size(t), ii(step) - 1, jj(step) - 1))];
  C = [{t(n, k)}; num2cell([needs_one; count_down], 2); ...
       num2cell(needs_two, 2)]';
end
