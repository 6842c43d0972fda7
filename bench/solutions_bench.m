% Time per solution of sat_solutions against the number listed, on three
% families, each listing made afresh from sat(0) for 10^3, 10^4 and 10^5
% solutions (or all there are): if the time per solution grows much with
% the count, the listing slows down as its blocking clauses pile up. Beside
% it, what one sat call costs with nothing to search (a blocking clause of
% the same length added to a problem of the same size, under an
% assumption), the part of each solution that no solver speed-up removes.
% Run it through solutions_bench.sh, which puts sat on the path.

seed = 13;
rand('state', seed);
printf('solutions_bench: seed %d; microseconds per solution\n', seed);
q = struct('quiet', true);

% Random 3-SAT at 2 clauses a variable (many models), listed on the
% first 20 of its variables.
function C = random_3sat(v, m)
  C = arrayfun(@(c) randperm(v, 3) .* (2 * (rand(1, 3) > 0.5) - 1), 1:m, ...
               'UniformOutput', false);
end

% The permutations of p: p pigeons, p holes, each pigeon in a hole and no
% two in one; p! solutions.
function C = permutations(p)
  v = @(i, h) (i - 1) * p + h;
  C = arrayfun(@(i) v(i, 1:p), 1:p, 'UniformOutput', false);
  for h = 1:p
    for i = 1:p
      for j = i + 1:p
        C{end + 1} = -[v(i, h), v(j, h)];
      end
    end
  end
end

% At most 5 of 26 variables true (a sequential counter): 83682 models on
% them, listed with the counter's variables projected out.
function C = at_most_five()
  C = sat_atmost(1:26, 5);
end

families = {'3-SAT v=60 m=120, onto 20', random_3sat(60, 120), 1:20;
            'permutations of 8 (40320)', permutations(8), 1:64;
            'at most 5 of 26 (83682)', at_most_five(), 1:26};
printf('%-28s %8s %10s %12s\n', 'family', 'listed', 'seconds', 'us/solution');
for f = 1:rows(families)
  [name, C, vars] = deal(families{f, :});
  for n = [1e3 1e4 1e5]
    clear sat;  % a fresh module: the search schedule runs on otherwise
    sat(0);
    sat(1, C, q);
    started = tic;
    [X, r] = sat_solutions(n, vars, q);
    seconds = toc(started);
    printf('%-28s %8d %10.3f %12.1f\n', name, rows(X), seconds, ...
           1e6 * seconds / rows(X));
    if (r == 0)
      break;
    end
  end
  % A sat call alone: the problem of the family with one variable (a)
  % assumed, a blocking clause of the same length that its own first
  % literal satisfies at once.
  sat(0);
  sat(1, C, q);
  [~, x] = sat(1, {}, q);
  a = numel(x) + 1;
  opts = struct('quiet', true, 'assumptions', a);
  clause = [-a, x(vars)' .* vars];
  calls = 2000;
  started = tic;
  for i = 1:calls
    [r, x] = sat(1, {clause}, opts);
  end
  printf('%-28s %8s %10s %12.1f  (one sat call, nothing to search)\n', ...
         name, '', '', 1e6 * toc(started) / calls);
  sat(2);
end
