% One large formula through sat: the stress case of bench/stress.py, which
% runs this script under GNU time and reads what it prints.
%
%   octave-cli --path build/release/mex bench/stress_gateway.m \
%     LITERALS VARIABLES MODEL
%
% LITERALS holds the clauses as int32 literals, three to a clause (written
% by bench/stress.py from the same clauses as its DIMACS file, so that
% minisat reads the very formula given here). The model goes to MODEL as
% int8, +1 or -1 per variable, for bench/stress.py to check against the
% DIMACS file: checking it here would add arrays of its own to the peak
% that is measured.
%
% Printed, one "key: value" a line: the seconds of the call, of the search
% within it (the solve_time of sat's statistics), of the transfer (the
% rest: reading the matrix, creating variables and clauses) and of reading
% the matrix alone (a second call, see below); the resident set before the
% call and its peak during the call, in kB. The peak during the call is
% taken apart from the whole process's, since building the matrix takes
% transient memory of its own that the process peak includes.

args = argv();
if (numel(args) != 3)
  error("usage: stress_gateway.m LITERALS VARIABLES MODEL");
end
[literal_file, var_n, model_file] = deal(args{1}, str2double(args{2}), args{3});

function kb = status_kb(field)
  found = regexp(fileread("/proc/self/status"), [field ":\\s*(\\d+)"], ...
                 "tokens", "once");
  kb = str2double(found{1});
end

% Linux resets the peak resident set to the current one on "5"; where that
% is refused the peak stays the process's, and the script says so.
function ok = peak_reset()
  fid = fopen("/proc/self/clear_refs", "w");
  ok = fid >= 0 && fputs(fid, "5") >= 0 && fclose(fid) == 0;
end

fid = fopen(literal_file, "r");
L = fread(fid, [3 Inf], "int32=>double");
fclose(fid);
clause_n = columns(L);
S = sparse(abs(L(:)), repelem(1:clause_n, 3)', sign(L(:)), var_n, clause_n);
clear L

sat(0);   % loads the module before the memory before the call is taken
rss_before = status_kb("VmRSS");
reset = peak_reset();
tic;
[r, x, stats] = sat(1, S, struct("quiet", true));
seconds = toc;
peak_in_call = status_kb("VmHWM");

% The same matrix given to a problem that is already unsatisfiable, where
% each clause is dropped as it is read: the gateway's reading alone, so
% that the transfer splits into reading and creating the clauses. It runs
% after the peak was taken and frees what it reads, so it leaves the
% figures above as they were.
sat(0);
sat(1, zeros(1, 0), struct("quiet", true));   % the empty clause
tic;
sat(1, S, struct("quiet", true));
read_seconds = toc;
sat(2);

printf("status: %d\n", r);
printf("variables: %d\nclauses: %d\nliterals: %d\n", var_n, clause_n, nnz(S));
printf("call_s: %.6f\nsolve_s: %.6f\ntransfer_s: %.6f\n", seconds, ...
       stats.solve_time, seconds - stats.solve_time);
printf("read_only_s: %.6f\n", read_seconds);
printf("conflicts: %d\n", stats.conflicts);
printf("rss_before_kb: %d\n", rss_before);
printf("peak_in_call_kb: %d\n", peak_in_call);
printf("peak_reset: %d\n", reset);

fid = fopen(model_file, "w");
fwrite(fid, x, "int8");
fclose(fid);
