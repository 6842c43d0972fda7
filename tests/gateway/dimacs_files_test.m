% sat_read_dimacs and sat_write_dimacs: the command line's fixtures read
% as the command line reads them, every input form sat takes written as
% sat would take it, sat's errors for what sat refuses, and the failures
% of a file (a full disk, clauses before the header, a header beyond the
% limits) as errors.
QUIET = struct("quiet", true);
cnf = fullfile(fileparts(mfilename("fullpath")), "..", "cnf");

function expect_error(id, fragment, f)
  try
    f();
  catch e
    assert(strcmp(e.identifier, id), "identifier %s, expected %s (%s)", ...
           e.identifier, id, e.message);
    assert(!isempty(strfind(e.message, fragment)), ...
           "message '%s' lacks '%s'", e.message, fragment);
    return;
  end
  error("dimacs_files:no_error", "no error, expected %s", id);
end

function file_put(file, text)
  fid = fopen(file, "w");
  fwrite(fid, text);
  fclose(fid);
end

% --- The command line's fixtures: the same answer, compressed or not.
answers = {
  "empty_formula_is_sat.cnf", 1
  "variables_without_clauses.cnf", 1
  "empty_clause_is_unsat.cnf", 0
  "unit_conflict_at_root.cnf", 0
  "duplicate_literals_still_constrain.cnf", 0
  "tautologies_are_ignored.cnf", 1
  "clause_over_several_lines.cnf", 1
  "comments_between_clauses.cnf", 1
  "crlf_line_endings.cnf", 1
  "no_newline_at_end.cnf", 0
  "literal_equal_to_variable_count.cnf", 1
  "pigeons_3_in_2_holes.cnf", 0
  "gzip_input_detected_by_its_bytes.cnf.gz", 0
  "xz_input_detected_by_its_bytes.cnf.xz", 1
  "gzip_members_read_as_one_input.cnf.gz", 1
  "gzip_data_without_gz_name.cnf", 1
  "byte_order_mark_is_skipped.cnf", 1
  "cr_only_line_ends.cnf", 1
  "satlib_percent_line_ends_the_formula.cnf", 1
  "variables_that_fit_the_memory.cnf", 1
  % Read as today's callers expect: the missing 0 is supplied.
  "error_last_clause_not_terminated.cnf", 1
};
for i = 1:rows(answers)
  M = sat_read_dimacs(fullfile(cnf, answers{i, 1}));
  sat(0);
  [r, x] = sat(1, M, QUIET);
  assert(r == answers{i, 2}, "%s: r = %d", answers{i, 1}, r);
  if (r == 1)
    assert_model_satisfies(M, x, answers{i, 1});
  end
end
% A header's variables cost nothing until clauses use them.
M = sat_read_dimacs(fullfile(cnf, "error_header_too_big_for_memory.cnf"));
assert(isequal(size(M), [1e9 0]));

refusals = {
  "error_gzip_truncated.cnf.gz", "sat_read_dimacs:file", "cannot read: the gzip data ends too early"
  "error_xz_corrupt.cnf.xz", "sat_read_dimacs:file", "cannot read: corrupt xz data"
  "error_bzip2_not_read.cnf.bz2", "sat_read_dimacs:file", "cannot read: bzip2 data"
  "does_not_exist.cnf", "sat_read_dimacs:file", "does_not_exist.cnf: cannot open"
  ".", "sat_read_dimacs:file", "cannot read"
  "error_clause_before_header.cnf", "sat_read_dimacs:format", "line 2: clause data before"
  "error_no_header.cnf", "sat_read_dimacs:format", "line 2: no 'p cnf' header"
  "error_duplicate_header.cnf", "sat_read_dimacs:format", "line 4: second"
  "error_header_not_cnf.cnf", "sat_read_dimacs:format", "line 2: malformed header"
  "error_header_missing_count.cnf", "sat_read_dimacs:format", "line 2: malformed header"
  "error_header_negative_count.cnf", "sat_read_dimacs:format", "line 2: malformed header"
  "error_header_too_many_variables.cnf", "sat_read_dimacs:format", "line 2: 4294967298 variables"
  "error_non_integer_token.cnf", "sat_read_dimacs:format", "line 3: 'x' is not an integer"
  "error_number_with_trailing_junk.cnf", "sat_read_dimacs:format", "line 4: '2a' is not"
  "error_literal_exceeds_variables.cnf", "sat_read_dimacs:format", "line 4: literal '-4' exceeds"
  "error_huge_literal.cnf", "sat_read_dimacs:format", "line 3: literal '4294967299' exceeds"
  "error_too_many_clauses.cnf", "sat_read_dimacs:format", "line 4: more clauses than the 2"
  "error_too_few_clauses.cnf", "sat_read_dimacs:format", "line 5: the header declares 3"
};
for i = 1:rows(refusals)
  expect_error(refusals{i, 2:3}, @() sat_read_dimacs(fullfile(cnf, refusals{i, 1})));
end

% --- Limits and the supplied 0, on files of our own.
file = [tempname() ".cnf"];
texts = {
  % text, identifier ("" when read), fragment or the matrix read
  "p cnf 1 1073741824\n1 0\n", "sat_read_dimacs:format", "line 1: 1073741824 clauses, more than"
  "p cnf 1073741824 1\n1 0\n", "sat_read_dimacs:format", "line 1: 1073741824 variables, more than"
  "p cnf 2 1000000000\n1 2 0\n", "sat_read_dimacs:format", "the header declares 1000000000 clauses, the input has 1"
  "p cnf 2 2\n1 0\n-2", "", sparse([1 0; 0 -1])
  "p cnf 2 2\n1 0\n-2\n%%\n0\n", "", sparse([1 0; 0 -1])
  "p cnf 2 2\n1 0\n-2 %%\n", "sat_read_dimacs:format", "line 3: '%' is not an integer"
  "p cnf 2 1\n1 0\n-2", "sat_read_dimacs:format", "line 3: more clauses than the 1"
  "p cnf 2 3\n1 0\n-2", "sat_read_dimacs:format", "the header declares 3 clauses, the input has 2"
  "p cnf 2 1\n2 -1 1 2 0\n", "", sparse(2, 0)
  "p cnf 3 1\n3 -1 3 0\n", "", sparse([-1; 0; 1])
};
for i = 1:rows(texts)
  file_put(file, sprintf(texts{i, 1}));
  if (isempty(texts{i, 2}))
    M = sat_read_dimacs(file);
    assert(isequal(M, texts{i, 3}) && issparse(M), "%s: %s", texts{i, 1}, ...
           mat2str(full(M)));
  else
    expect_error(texts{i, 2:3}, @() sat_read_dimacs(file));
  end
end

% --- Writing: every form sat takes, as sat takes it, then read back.
forms = {
  % M, the text written
  {[1 2]}, "p cnf 2 1\n1 2 0\n"
  {[1 -2 3]}, "p cnf 3 1\n1 -2 3 0\n"
  {[2 1]'}, "p cnf 2 1\n1 2 0\n"
  {int8([1 2])}, "p cnf 2 1\n1 2 0\n"
  {uint16(7)}, "p cnf 7 1\n7 0\n"
  {[1 0]([]), [3 -1]}, "p cnf 3 2\n0\n-1 3 0\n"
  {[-3 1 1 -1]}, "p cnf 3 1\n1 1 -1 -3 0\n"
  {}, "p cnf 0 0\n"
  [1 -1; 0 1], "p cnf 2 2\n1 -2 0\n2 0\n"
  [0.5 NaN 1], "p cnf 3 1\n-1 -2 3 0\n"
  logical([1 0; 1 1]), "p cnf 2 2\n1 0\n1 2 0\n"
  int8([-1 1]), "p cnf 2 1\n-1 2 0\n"
  zeros(2, 0), "p cnf 0 2\n0\n0\n"
  sparse([1 0; -1 1]), "p cnf 2 2\n1 -2 0\n2 0\n"
  sparse([0 1; 2 0; 0 1]), "p cnf 3 2\n-2 0\n1 3 0\n"
  sparse(3, 0), "p cnf 3 0\n"
};
for i = 1:rows(forms)
  sat_write_dimacs(file, forms{i, 1});
  text = fileread(file);
  assert(strcmp(text, sprintf(forms{i, 2})), "form %d written as '%s'", i, text);
  % sat answers the same for the formula and for the file read back.
  sat(0);
  r = sat(1, forms{i, 1}, QUIET);
  sat(0);
  assert(sat(1, sat_read_dimacs(file), QUIET) == r, "form %d read back", i);
end

% --- What sat refuses, sat_write_dimacs refuses with sat's identifier and
% message, and the file stays as it was.
file_put(file, "untouched");
refused = {
  {[1 0]}, {1.5}, {NaN}, {Inf}, {2^30}, {[1 -2], "a"}, {true}, {sparse(1)}, ...
  {[1 2; 3 4]}, {{1}}, {1i}, "abc", struct(), single([1 -1]), ...
  ones(2, 2, 2), 1 + 2i, {int8(0)}, {uint64(2^31)}
};
for i = 1:numel(refused)
  try
    sat(1, refused{i});
    error("dimacs_files:no_error", "sat took refusal %d", i);
  catch expected
  end
  expect_error(expected.identifier, strrep(expected.message, "sat: ", ""), ...
               @() sat_write_dimacs(file, refused{i}));
  assert(strcmp(fileread(file), "untouched"), "refusal %d touched the file", i);
end
delete(file);

% --- A failed write or close is an error, never a short file.
expect_error("sat_write_dimacs:file", "/dev/full: No space left on device", ...
             @() sat_write_dimacs("/dev/full", {1}));
expect_error("sat_write_dimacs:file", "/dev/full: No space left on device", ...
             @() sat_write_dimacs("/dev/full", sparse(ones(1000, 3000))));
expect_error("sat_write_dimacs:file", "cannot-exist/f.cnf:", ...
             @() sat_write_dimacs([tempname() "/cannot-exist/f.cnf"], {1}));

% --- Usage.
expect_error("sat_read_dimacs:usage", "usage: M = sat_read_dimacs(file)", ...
             @() sat_read_dimacs());
expect_error("sat_read_dimacs:usage", "usage", @() sat_read_dimacs(1));
expect_error("sat_read_dimacs:usage", "usage", @() sat_read_dimacs("a", "b"));
expect_error("sat_write_dimacs:usage", "usage: sat_write_dimacs(file, M)", ...
             @() sat_write_dimacs("a"));
expect_error("sat_write_dimacs:usage", "usage", @() sat_write_dimacs(1, {1}));
sat(2);
disp("dimacs_files: all passed");
