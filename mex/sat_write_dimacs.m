% SAT_WRITE_DIMACS  Write a clause matrix to a DIMACS CNF file.
%
%   sat_write_dimacs(file, M) writes the formula of M, read as sat reads
%   it, as a DIMACS CNF file: a "p cnf V N" header, then one clause per
%   line, its signed literals in variable order, ending in 0. M may be
%   sparse (one variable per row, one clause per column), dense (one
%   clause per row, one variable per column) or a cell array of signed
%   literal rows; an entry of exactly 1 is a positive literal, any other
%   present entry a negative one. V is the width of a dense matrix, the
%   height of a sparse one, the largest variable of a cell array; N the
%   number of clauses. M is checked exactly as sat checks it, with the same
%   errors, before the file is touched. sat_read_dimacs reads the file back
%   into the sparse form.
%
%   Errors (identifier: cause):
%     sat_write_dimacs:usage   not a file name and a clause matrix, or an
%                              output asked for
%     sat_solver:...           M is not a formula sat takes (help sat)
%     sat_write_dimacs:file    the file cannot be created, or a write or
%                              its close fails (a full disk)
%     sat_write_dimacs:memory  no memory for a clause
%
%   Example:
%     sat_write_dimacs('two.cnf', {[1 -2], [2 3]})   % p cnf 3 2 ...
%
%   See also sat, sat_read_dimacs.
%
%   sat_write_dimacs is a MEX function; this file holds its help text.

%!test
%! file = [tempname() '.cnf'];
%! sat_write_dimacs(file, {[3 -1], 2});
%! text = fileread(file);
%! delete(file);
%! assert(text, sprintf('p cnf 3 2\n-1 3 0\n2 0\n'));
%!test
%! file = [tempname() '.cnf'];
%! M = sparse([1 0 -1; -1 1 0; 0 -1 1]);
%! sat_write_dimacs(file, M);
%! assert(sat_read_dimacs(file), M);
%! delete(file);
%!error <sat_write_dimacs: .*literal must be a nonzero integer> ...
%! sat_write_dimacs(tempname(), {[1 0.5]})
