% The friendlier inputs through the real module: cell arrays of signed
% literals, logical and integer matrices, ans at the prompt, DIMACS files
% read and written, and the orientation stated in the help.

% --- A cell array of signed-literal rows is the formula it reads as; its
% model covers every variable of the problem.
sat(0);
[out, r, x] = sat_call(1, {[1 -3], [2 3 -1], -2, int8(3)});
assert(strcmp(out, "satis\n") && r == 1 && isequal(x, [1; -1; 1]), ...
       "cell: r = %d, x = %s", r, mat2str(x));
[out, r, x] = sat_call(1, {});
assert(r == 1 && isequal(x, [1; -1; 1]), "an empty cell adds nothing");
[out, r] = sat_call(1, {[]});
assert(strcmp(out, "unsatis\n") && r == 0, "[] in a cell is the empty clause");

% Every bad entry is refused, naming the clause and the entry, and the
% good clauses before it are not added: {x1, x2} stays satisfiable.
literal = "a literal must be a nonzero integer from -1073741823 to 1073741823";
bad = {"0", "1.5", "NaN", "Inf", "-Inf", "2^30", "-2^30", "int8(0)", ...
       "[1 0 2]"};
for i = 1:numel(bad)
  sat(0);
  sat_call(1, [1 1]);
  statement = sprintf("r = sat(1, {-1, -2, %s});", bad{i});
  try
    eval(statement);
    error("input_forms:no_error", "%s raised no error", statement);
  catch e
    assert(strcmp(e.identifier, "sat_solver:literal"), "%s: %s", statement, ...
           e.identifier);
    assert(!isempty(strfind(e.message, "clause 3, entry")) && ...
           !isempty(strfind(e.message, literal)), "%s: %s", statement, ...
           e.message);
  end
  [out, r] = sat_call(1, {});
  assert(r == 1, "%s added clauses", statement);
end
for clause = {"true", "single(1)", "'1'", "{1}", "sparse(1)", "1i", "ones(2)"}
  expect_sat_error("sat_solver:cell", ...
                   "clause 2 of the cell array must be a real double or integer vector of literals", ...
                   sprintf("r = sat(1, {1, %s});", clause{1}));
end

% --- sat reads a cell array through Octave's own interface, and
% sat_write_dimacs through the MEX one; both must take and refuse the same
% clauses with the same errors, and read the same literals.
kinds = {"1:3", "(1:3)'", "-(1:3)'", "int8([-128 127])", "uint16([7 65535])", ...
         "int64(-5)", "uint64(1000)", "zeros(1, 0)", "zeros(0, 3)", ...
         "zeros(1, 1, 0)", "ones(1, 1, 2)", "ones(2, 2)", "uint64(2^40)", ...
         "int32(0)", "-0.5", "[2 NaN]", "true(1, 2)", "single([1 2])", ...
         "'ab'", "{}", "struct()", "@sin", "sparse([1 2])", "[1 2i]", ...
         "diag(3)", "int8([1 0 3])", "int8(ones(2))", "uint32(ones(1, 1, 2))", ...
         "int16(zeros(0, 3))", "uint8([1; 2; 3])", "int64([4 5])", ...
         "ones(3, 1)", "uint16(zeros(2, 0))", "[4 -5 6]", "[7; -8]", ...
         "ones(1, 1, 3)", "-ones(1, 3, 1, 2)", "zeros(1, 0, 2)"};
file = [tempname() ".cnf"];
for i = 1:numel(kinds)
  C = eval(sprintf("{[1 -2], %s, 3}", kinds{i}));
  outcome = cell(1, 2);
  for reader = 1:2
    try
      if (reader == 1)
        sat(0);
        sat(1, C, struct("quiet", true));
        outcome{reader} = "";
      else
        sat_write_dimacs(file, C);
        outcome{reader} = "";
      end
    catch e
      outcome{reader} = [e.identifier " " e.message];
    end
  end
  assert(strcmp(strrep(outcome{1}, "sat: ", ""), ...
                strrep(outcome{2}, "sat_write_dimacs: ", "")), ...
         "%s: sat says '%s', sat_write_dimacs '%s'", kinds{i}, outcome{1}, ...
         outcome{2});
  if (isempty(outcome{1}))
    % The same literals: the written file solved as the cell array.
    sat(0);
    [r, x] = sat(1, C, struct("quiet", true));
    sat(0);
    [r_file, x_file] = sat(1, sat_read_dimacs(file), struct("quiet", true));
    assert(r == r_file && isequal(x(1:numel(x_file)), x_file), "%s", kinds{i});
  end
end
delete(file);
sat(2);

% --- A large cell array is read in parts, on several threads; one odd
% clause (a fault, or another kind, which the part leaves to the walk of
% each cell in turn) must meet the same answer as in a small one wherever
% it lies: first, at the end of a part, at the start of one, last.
rand("state", 3);
n = 70000;
rows = randi(1e5, n, 3) .* (2 * (rand(n, 3) < 0.5) - 1);
file = [tempname() ".cnf"];
for kind = {"[4 0 6]", "ones(2, 2)", "int8([4 -5])", "zeros(1, 0)"}
  for at = [1 35000 52501 n]
    C = num2cell(rows, 2);
    C{at} = eval(kind{1});
    outcome = {"", ""};
    try
      sat(0);
      [r, x] = sat(1, C, struct("quiet", true));
    catch e
      outcome{1} = strrep([e.identifier " " e.message], "sat: ", "");
    end
    try
      sat_write_dimacs(file, C);
    catch e
      outcome{2} = strrep([e.identifier " " e.message], "sat_write_dimacs: ", "");
    end
    assert(strcmp(outcome{1}, outcome{2}), ...
           "%s at %d: sat says '%s', sat_write_dimacs '%s'", kind{1}, at, ...
           outcome{1}, outcome{2});
    if (isempty(outcome{1}))
      sat(0);
      [r_file, x_file] = sat(1, sat_read_dimacs(file), struct("quiet", true));
      assert(r == r_file && isequal(x, x_file), "%s at %d", kind{1}, at);
    end
  end
end
delete(file);
sat(2);

% --- Past the first round of 2^19 cells, the copy's room foreseen from that
% round must grow when later clauses are longer: the clauses and the
% answer stay those of the file that sat_write_dimacs writes.
rand("state", 5);
short_n = 2^19;
long_n = 100000;
C = [num2cell(randi(1e5, short_n, 2), 2);
     num2cell(randi(1e5, long_n, 6) .* (2 * (rand(long_n, 6) < 0.5) - 1), 2)];
file = [tempname() ".cnf"];
sat(0);
[r, x] = sat(1, C, struct("quiet", true));
sat_write_dimacs(file, C);
sat(0);
[r_file, x_file] = sat(1, sat_read_dimacs(file), struct("quiet", true));
assert(r == 1 && r == r_file && isequal(x, x_file), ...
       "a copy grown past its foreseen room");
delete(file);
sat(2);

% --- Logical and integer matrices read as the doubles of the same values.
D = [1 0 -1; -1 1 0; -1 0 1; 0 -1 -1];
for cls = {"int8", "int16", "int32", "int64"}
  clear sat
  [~, r_double, x_double] = sat_call(1, D);
  clear sat
  [out, r, x] = sat_call(1, feval(cls{1}, D));
  assert(r == r_double && isequal(x, x_double), "%s matrix", cls{1});
end
U = D;
U(U == -1) = 2;
for cls = {"uint8", "uint16", "uint32", "uint64"}
  clear sat
  [~, r_double, x_double] = sat_call(1, U);
  clear sat
  [out, r, x] = sat_call(1, feval(cls{1}, U));
  assert(r == r_double && isequal(x, x_double), "%s matrix", cls{1});
end
sat(0);
[out, r, x] = sat_call(1, logical([1 1; 0 1]));
assert(r == 1 && isequal(x, [-1; 1]), "logical: true is the positive literal");
sat(0);
[out, r, x] = sat_call(1, sparse(logical([0; 1])));
assert(r == 1 && isequal(x, [-1; 1]), "sparse logical");

% --- Without an output a solve gives ans, as any function does.
sat(0);
out = evalc("sat(1, [1 -1; 0 1])");
assert(!isempty(strfind(out, "satis")) && !isempty(regexp(out, "ans = 1")), ...
       "no output: %s", out);
assert(ans == 1);

% --- DIMACS files: written and read back, the formula unchanged.
file = [tempname() ".cnf"];
S = sparse([1 0 -1 0; -1 1 0 0; 0 -1 1 0; 0 0 0 0]);  % 4 vars, 4 clauses
sat_write_dimacs(file, S);
text = fileread(file);
assert(strcmp(text, "p cnf 4 4\n1 -2 0\n2 -3 0\n-1 3 0\n0\n"), "%s", text);
assert(isequal(sat_read_dimacs(file), S), "sparse round trip");
sat_write_dimacs(file, full(S)');
assert(isequal(sat_read_dimacs(file), S), "dense round trip");
sat_write_dimacs(file, {[1 -2], [2 -3], [-1 3], []});
% A cell array names no more variables than its literals use.
assert(isequal(sat_read_dimacs(file), S(1:3, :)), "cell round trip");
% Comments, CR line ends, a repeated literal, a tautology (left out), a
% last clause without its 0, and SATLIB's % end.
fid = fopen(file, "w");
fprintf(fid, "c a comment\r\np cnf 3 4\r\n1 1 -2 0\n2 -2 3 0\n 3 0\n-1\n%%\n0\n");
fclose(fid);
assert(isequal(sat_read_dimacs(file), sparse([1 0 -1; -1 0 0; 0 1 0])));
for broken = {"p cnf 2 2\n1 0\n", "p cnf 1 1\n2 0\n", "1 0\n", "p cnf 1 1\n1 x 0\n"}
  fid = fopen(file, "w");
  fprintf(fid, broken{1});
  fclose(fid);
  try
    sat_read_dimacs(file);
    error("input_forms:no_error", "%s read without an error", broken{1});
  catch e
    assert(strcmp(e.identifier, "sat_read_dimacs:format"), "%s: %s", ...
           broken{1}, e.identifier);
  end
end
delete(file);

% --- help sat states the orientation with an example of each.
text = evalc("help sat");
assert(!isempty(strfind(text, "one clause per ROW")) && ...
       !isempty(strfind(text, "one variable per ROW")) && ...
       !isempty(strfind(text, "sat(1, sparse([1 0; -1 1]))")) && ...
       !isempty(strfind(text, "sat(1, {[1 -3], [2 3 -1]})")), "%s", text);
sat(2);
disp("input_forms: all passed");
