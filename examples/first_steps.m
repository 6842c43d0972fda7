% First steps with sat: the two layouts of a clause matrix, clauses that
% accumulate over calls, and the end of a problem.
%
%   octave-cli --path <dir of sat.mex> first_steps.m

% (x1 or not x2) and x2, with one clause per row of a dense matrix.
sat(0);
[r, x] = sat(1, [1 -1; 0 1]);
printf("dense:  r = %d, x = %s\n", r, mat2str(x'));

% The same clauses in a sparse matrix: one variable per row, one clause per
% column, so the sparse form is the transpose of the dense one.
sat(0);
[r, x] = sat(1, sparse([1 0; -1 1]));
printf("sparse: r = %d, x = %s\n", r, mat2str(x'));

% Clauses accumulate until the next sat(0): adding (not x1) leaves no model.
r = sat(1, [-1 0]);
printf("with (not x1) added: r = %d\n", r);
assert(r == 0);

% Once unsatisfiable, a problem stays so; sat(0) starts a new one.
sat(0);
r = sat(1, [-1 0]);
printf("(not x1) alone: r = %d\n", r);
assert(r == 1);
sat(2);
