function [L, top, sums, outs] = weight_totaliser(lits, weights, cap, top)
  % A totaliser over weighted literals: outs(k) is forced true whenever the
  % true literals of lits weigh at least sums(k), sums sorted, and weights
  % from cap up count as cap (the largest sum). So the literal -outs(k),
  % assumed, says "less than sums(k)": a bound of the weight that comes and
  % goes with the assumptions. The clauses only ever force outputs true, so
  % that without such an assumption they constrain nothing.
  %
  % A binary tree over the literals, lightest first so that equal weights
  % meet early and a node's sums stay few: each node holds one variable per
  % weight its leaves can reach (capped), a clause for every pair of sums
  % of its children (l(a) and r(b) give o(a + b)), and o(s') -> o(s) for
  % consecutive sums s < s', which lets one assumption at the root bound
  % every sum above it. L has a clause a row, 0 for no literal; new
  % variables from top + 1; top returns the highest.
  [weights, order] = sort(min(weights(:)', cap));
  nodes = struct('sums', num2cell(weights), 'outs', num2cell(lits(order)));
  pieces = {zeros(0, 3)};
  while (numel(nodes) > 1)
    merged = nodes(1:floor(numel(nodes) / 2));
    for i = 1:numel(merged)
      [merged(i), clauses, top] = node_merge(nodes(2 * i - 1), nodes(2 * i), ...
                                             cap, top);
      pieces{end + 1} = clauses;
    end
    if (mod(numel(nodes), 2) == 1)
      merged(end + 1) = nodes(end);
    end
    nodes = merged;
  end
  L = vertcat(pieces{:});
  sums = nodes(1).sums;
  outs = nodes(1).outs;
end

function [node, L, top] = node_merge(left, right, cap, top)
  a = [0, left.sums];
  b = [0, right.sums];
  la = [0, left.outs];
  lb = [0, right.outs];
  [ia, ib] = ndgrid(1:numel(a), 1:numel(b));
  ia = ia(2:end);
  ib = ib(2:end);
  s = min(a(ia) + b(ib), cap);
  [sums, ~, which] = unique(s);
  sums = sums(:)';
  outs = top + (1:numel(sums));
  top = top + numel(sums);
  % A pair with an empty side (sum 0 there) leaves that literal out.
  column = @(v) reshape(v, [], 1);
  L = [column(-la(ia)), column(-lb(ib)), column(outs(which))];
  chain = [column(-outs(2:end)), column(outs(1:end - 1)), ...
           zeros(numel(sums) - 1, 1)];
  L = [L; chain];
  node = struct('sums', sums, 'outs', outs);
end
