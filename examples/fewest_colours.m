% The fewest colours for a graph, one problem for every bound: the clauses
% of "within T colours" are made removable by an activation variable a(T),
% and each solve assumes the one it asks about. The solver keeps what it
% learnt from one question to the next, and the last question's failed
% assumptions say which bound was too tight.
%
% Variable (node - 1) * k + c is true when node has colour c, for k
% colours at most; "within T" forbids the colours above T, each such unit
% clause carrying (not a(T)), so it holds only while a(T) is assumed.
%
%   octave-cli --path <dir of sat.mex> fewest_colours.m

petersen = [1 2; 2 3; 3 4; 4 5; 5 1; ...      % outer cycle
            6 8; 8 10; 10 7; 7 9; 9 6; ...    % inner star
            1 6; 2 7; 3 8; 4 9; 5 10];        % spokes
n = 10;
k = 5;
colour_var = @(node, c) (node - 1) * k + c;
a = @(T) n * k + T;                           % activation variable of T

% Each node has one colour and the ends of an edge differ: holds for
% every T.
clauses = {};
for node = 1:n
  clauses{end + 1} = colour_var(node, 1:k);
  for c = 1:k
    for d = c + 1:k
      clauses{end + 1} = -colour_var(node, [c d]);
    end
  end
end
for e = 1:rows(petersen)
  for c = 1:k
    clauses{end + 1} = -colour_var(petersen(e, :), c);
  end
end
sat(0);
sat(1, clauses, struct("quiet", true));

% Within T colours: no node takes a colour above T, while a(T) is assumed.
function C = within(T, k, n, colour_var, a_T)
  C = {};
  for node = 1:n
    for c = T + 1:k
      C{end + 1} = [-colour_var(node, c), -a_T];
    end
  end
end

best = [];
for T = k:-1:1
  sat(1, within(T, k, n, colour_var, a(T)), struct("quiet", true));
  [r, x, stats] = sat(1, {}, struct("assumptions", a(T), "quiet", true));
  if (r != 1)
    printf("within %d colours: none (failed assumptions: %s)\n", T, ...
           mat2str(stats.failed));
    assert(r == 0 && isequal(stats.failed, a(T)));
    break;
  end
  best = x;
  used = unique(mod(find(x(1:n * k) == 1) - 1, k) + 1);
  assert(max(used) <= T);
  printf("within %d colours: found one with %d\n", T, numel(used));
end
colour = mod(find(best(1:n * k) == 1) - 1, k) + 1;
printf("fewest colours: %d, %s\n", max(colour), mat2str(colour'));
assert(max(colour) == 3 && T == 2);
assert(all(colour(petersen(:, 1)) != colour(petersen(:, 2))));

% The problem is still usable: the bound of 3 holds again, and with the
% bound of 2 removed for good (the unit not a(2)) a plain solve answers.
r = sat(1, {}, struct("assumptions", a(3), "quiet", true));
assert(r == 1);
r = sat(1, {-a(2)}, struct("quiet", true));
assert(r == 1);
sat(2);
