% A solve under a time limit, and one that is watched: the pigeonhole
% formula (11 pigeons, 10 holes) takes a CDCL solver minutes, so a limit of
% one second ends it with r = -1 (unknown). The problem keeps its clauses
% and what the search learnt; a later solve goes on from there.
%
%   octave-cli --path <dir of sat.mex> time_limit.m   (or after pkg load tovra-sat)

n = 10;
hole = @(p, h) (p - 1) * n + h;  % variable: pigeon p sits in hole h
clauses = {};
for p = 1:n + 1
  clauses{end + 1} = hole(p, 1:n);                     % every pigeon sits
end
for h = 1:n
  for p = 1:n + 1
    for q = p + 1:n + 1
      clauses{end + 1} = -[hole(p, h), hole(q, h)];    % one a hole
    end
  end
end

sat(0);
[r, x, stats] = sat(1, clauses, struct("time_limit", 1));
printf("after %.2f s and %d conflicts: r = %d (unknown)\n", ...
       stats.solve_time, stats.conflicts, r);
assert(r == -1 && all(x == 0));

% Watch the next stretch: progress lines, then the verdict.
r = sat(1, {}, struct("conflict_limit", 20000, "verbose", true));
assert(r == -1);

% Small enough to finish: 6 pigeons, 5 holes, in a fresh problem; quiet
% leaves the printing to us.
sat(0);
n = 5;
hole = @(p, h) (p - 1) * n + h;
clauses = arrayfun(@(p) hole(p, 1:n), 1:n + 1, "UniformOutput", false);
for h = 1:n
  pairs = nchoosek(1:n + 1, 2);
  clauses = [clauses, num2cell(-[hole(pairs(:, 1), h), hole(pairs(:, 2), h)], 2)'];
end
[r, ~, stats] = sat(1, clauses, struct("quiet", true, "time_limit", 60));
printf("6 pigeons, 5 holes: r = %d after %d conflicts (no way to seat them)\n", ...
       r, stats.conflicts);
assert(r == 0);
sat(2);
