% Run under an address-space limit of about 3 GB (CMakeLists.txt): a
% header that promises a billion variables and clauses costs nothing until
% its clauses come, so the file is refused for what it is (too few
% clauses), not for memory, and a file that keeps its promise is read.
file = [tempname() ".cnf"];
fid = fopen(file, "w");
fprintf(fid, "p cnf 1000000000 1000000000\n1 -1000000000 0\n");
fclose(fid);
try
  sat_read_dimacs(file);
  error("dimacs_memory:no_error", "read without an error");
catch e
  assert(strcmp(e.identifier, "sat_read_dimacs:format") && ...
         !isempty(strfind(e.message, "the header declares 1000000000")), ...
         "%s: %s", e.identifier, e.message);
end
fid = fopen(file, "w");
fprintf(fid, "p cnf 1000000000 2\n1 -1000000000 0\n999999999 0\n");
fclose(fid);
M = sat_read_dimacs(file);
assert(isequal(size(M), [1e9 2]) && nnz(M) == 3);
delete(file);
disp("dimacs_memory: all passed");
