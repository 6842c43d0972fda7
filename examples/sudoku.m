% A Sudoku as satisfiability: the puzzle becomes clauses, sat finds the
% solution, and a second solve shows it is the only one (clauses
% accumulate, so that solve answers for both calls together).
%
% Variable 81 * (r - 1) + 9 * (c - 1) + d is true when cell (r, c) holds
% digit d. The clauses are a cell array of signed literals: v for "v is
% true", -v for "v is false".
%
%   octave-cli --path <dir of sat.mex> sudoku.m   (or after pkg load tovra-sat)

puzzle = [5 3 0 0 7 0 0 0 0
          6 0 0 1 9 5 0 0 0
          0 9 8 0 0 0 0 6 0
          8 0 0 0 6 0 0 0 3
          4 0 0 8 0 3 0 0 1
          7 0 0 0 2 0 0 0 6
          0 6 0 0 0 0 2 8 0
          0 0 0 4 1 9 0 0 5
          0 0 0 0 8 0 0 7 9];

function v = cell_var(r, c, d)
  v = 81 * (r - 1) + 9 * (c - 1) + d;
end

% Exactly one of the variables: one clause that some holds, and one per
% pair that not both do.
function clauses = exactly_one(clauses, vars)
  clauses{end + 1} = vars;
  for i = 1:numel(vars)
    for j = i + 1:numel(vars)
      clauses{end + 1} = -[vars(i), vars(j)];
    end
  end
end

function clauses = sudoku_clauses(puzzle)
  clauses = {};
  for a = 1:9
    for b = 1:9
      clauses = exactly_one(clauses, cell_var(a, b, 1:9));  % one digit a cell
      clauses = exactly_one(clauses, cell_var(a, 1:9, b));  % digit b in row a
      clauses = exactly_one(clauses, cell_var(1:9, a, b));  % in column a
      [r, c] = ndgrid(3 * floor((a - 1) / 3) + (1:3), 3 * mod(a - 1, 3) + (1:3));
      clauses = exactly_one(clauses, cell_var(r(:)', c(:)', b));  % in box a
    end
  end
  [r, c] = find(puzzle);
  for i = 1:numel(r)
    clauses{end + 1} = cell_var(r(i), c(i), puzzle(r(i), c(i)));
  end
end

% The grid with its boxes marked; 0 (an empty cell) shows as a dot.
function print_grid(title, grid)
  printf("%s\n", title);
  for r = 1:9
    if (mod(r - 1, 3) == 0)
      printf("  +-------+-------+-------+\n");
    end
    cells = arrayfun(@(d) digit_text(d), grid(r, :), "UniformOutput", false);
    printf("  | %s %s %s | %s %s %s | %s %s %s |\n", cells{:});
  end
  printf("  +-------+-------+-------+\n");
end

function s = digit_text(d)
  if (d == 0)
    s = ".";
  else
    s = sprintf("%d", d);
  end
end

clauses = sudoku_clauses(puzzle);
sat(0);
[r, x] = sat(1, clauses, struct("quiet", true));
assert(r == 1);
[d, ~] = find(reshape(x == 1, 9, 81));  % digits, cell by cell
grid = reshape(d, 9, 9)';
print_grid("puzzle", puzzle);
print_grid(sprintf("solved by sat (%d clauses over 729 variables)", ...
                   numel(clauses)), grid);
assert(all(grid(puzzle != 0) == puzzle(puzzle != 0)));
for i = 1:9
  box = grid(3 * floor((i - 1) / 3) + (1:3), 3 * mod(i - 1, 3) + (1:3));
  assert(isequal(sort(grid(i, :)), 1:9) && isequal(sort(grid(:, i))', 1:9) ...
         && isequal(sort(box(:))', 1:9));
end

% No other solution: forbid this one and solve again on the same problem.
r = sat(1, {-find(x == 1)'}, struct("quiet", true));
printf("forbidding this solution leaves none (r = %d): it is the only one\n", r);
assert(r == 0);
sat(2);
