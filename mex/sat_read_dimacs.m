% SAT_READ_DIMACS  Read a DIMACS CNF file into a sparse clause matrix.
%
%   M = sat_read_dimacs(file) reads the formula of a DIMACS CNF file
%   ("p cnf V N" and clauses of signed literals ending in 0) into the
%   sparse form of sat: a V-by-N matrix, one variable per row and one
%   clause per column, +1 for a positive and -1 for a negative literal.
%   [r, x] = sat(1, M) then solves it. The file may be plain, gzip or xz
%   compressed (told apart by its first bytes, not its name); the reader is
%   the one of the command line tovra-sat.
%
%   Comment lines (c ...) and blank lines are skipped, as is everything
%   after a line that starts with % (the end of SATLIB's files); the last
%   clause may lack its 0. A literal repeated in a clause is kept once; a
%   clause holding a literal and its negation is always true and is left
%   out, since a sparse column holds one entry per variable. Reading takes
%   memory in proportion to the formula (about 20 bytes a literal), however
%   large the header's counts.
%
%   Errors (identifier: cause), each message naming the file, and the line
%   for a malformed one:
%     sat_read_dimacs:usage   not one file name, or more than one output
%     sat_read_dimacs:file    the file cannot be opened, read or
%                             decompressed
%     sat_read_dimacs:format  no header, clauses before it, a second one,
%                             more than 1073741823 variables or clauses, a
%                             token that is not an integer, a literal beyond
%                             V, or a clause count other than N
%     sat_read_dimacs:memory  no memory for the formula
%
%   Example:
%     M = sat_read_dimacs('queens8.cnf');
%     sat(0); [r, x] = sat(1, M);
%
%   See also sat, sat_write_dimacs.
%
%   sat_read_dimacs is a MEX function; this file holds its help text.

%!test
%! file = [tempname() '.cnf'];
%! fid = fopen(file, 'w');
%! fprintf(fid, 'c two clauses\np cnf 3 2\n1 -3 0\n2 3 2 0\n');
%! fclose(fid);
%! M = sat_read_dimacs(file);
%! delete(file);
%! assert(issparse(M));
%! assert(full(M), [1 0; 0 1; -1 1]);
%!test
%! file = [tempname() '.cnf'];
%! fid = fopen(file, 'w');
%! fprintf(fid, '1 0\np cnf 1 1\n');
%! fclose(fid);
%! try
%!   sat_read_dimacs(file);
%!   error('no error for a clause before the header');
%! catch e
%!   delete(file);
%!   assert(e.identifier, 'sat_read_dimacs:format');
%!   assert(! isempty(strfind(e.message, 'line 1: clause data before')));
%! end
%!error <usage: M = sat_read_dimacs\(file\)> sat_read_dimacs()
