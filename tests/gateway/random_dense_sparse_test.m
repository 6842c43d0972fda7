% Random formulas, each given once as a dense and once as a sparse matrix:
% both forms must give the same r and x, every x must satisfy its formula,
% and small unsatisfiable answers are confirmed by brute force. Giving the
% clauses over two calls, one dense and one sparse, must give the same r.
% Set TOVRA_SEED to replay another seed; TOVRA_TRIALS (memcheck.sh) runs
% only that many trials, spread over the sizes.

seed = 4242;
if (!isempty(getenv("TOVRA_SEED")))
  seed = str2double(getenv("TOVRA_SEED"));
end
printf("random_dense_sparse: seed %d\n", seed);
rand("state", seed);

% Entry values: 1 is the positive literal, the rest all negative ones.
negatives = [-1, 2, 0.5, NaN, Inf, -3];

% Mostly clauses of the full width, now and then a shorter or empty one.
function D = random_formula(v, n, width, negatives)
  D = zeros(n, v);
  for c = 1:n
    w = width;
    if (rand() < 0.1)
      w = randi([0, width]);
    end
    vars = randperm(v, min(v, w));
    for j = vars
      if (rand() < 0.5)
        D(c, j) = 1;
      else
        D(c, j) = negatives(randi(numel(negatives)));
      end
    end
  end
end

% A fresh module for each solve: the search schedule carries over from one
% problem to the next, so only a fresh load makes two solves comparable.
function [r, x] = solve_fresh(M)
  clear sat
  sat(0);
  evalc("[r, x] = sat(1, M);");
end

% Per row: at most this many variables, clauses per variable, clause width;
% around 4.3 clauses per variable, 3-literal formulas turn unsatisfiable.
sizes = [repmat([12 5 3], 150, 1); repmat([60 5 3], 30, 1); ...
         repmat([8 10 4], 40, 1)];
if (!isempty(getenv("TOVRA_TRIALS")))
  trial_n = min(rows(sizes), str2double(getenv("TOVRA_TRIALS")));
  sizes = sizes(round(linspace(1, rows(sizes), trial_n)), :);
end
sat_n = 0;
for trial = 1:rows(sizes)
  what = sprintf("seed %d trial %d", seed, trial);
  v = randi(sizes(trial, 1));
  n = randi([0, sizes(trial, 2) * v]);
  D = random_formula(v, n, sizes(trial, 3), negatives);
  S = sparse(D');
  [r_dense, x_dense] = solve_fresh(D);
  [r_sparse, x_sparse] = solve_fresh(S);
  assert(r_dense == r_sparse, "%s: dense r %d, sparse r %d", what, ...
         r_dense, r_sparse);
  assert(isequal(x_dense, x_sparse), "%s: dense and sparse models differ", what);
  if (r_dense == 1)
    sat_n++;
    assert_model_satisfies(D, x_dense, what);
    assert_model_satisfies(S, x_sparse, what);
  else
    assert(isequal(x_dense, zeros(v, 1)), "%s: x not zeros", what);
    if (v <= 12)
      assert(!formula_satisfiable(D), "%s: unsatisfiable answer wrong", what);
    end
  end

  h = randi([0, n]);
  clear sat
  sat(0);
  evalc("r_first = sat(1, D(1:h, :));");
  evalc("[r_split, x_split] = sat(1, S(:, h + 1:end));");
  assert(r_split == r_dense, "%s: split at %d gives r %d", what, h, r_split);
  if (r_split == 1)
    assert_model_satisfies(D, x_split, [what " split"]);
  end
end
sat(2);
printf("random_dense_sparse: %d formulas, %d satisfiable, all passed\n", ...
       rows(sizes), sat_n);
