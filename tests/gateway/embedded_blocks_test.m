% The %!test and %!error blocks the functions carry for test NAME after
% pkg install, run here against the build: each function has some, and
% every one passes. sat's own live in packaging/octave/sat_tests.m, which
% the package appends to its help text.
repo = fullfile(fileparts(mfilename("fullpath")), "..", "..");
names = {"sat_atmost", "sat_atleast", "sat_exactly", "sat_batch", ...
         "sat_read_dimacs", "sat_write_dimacs", ...
         fullfile(repo, "packaging", "octave", "sat_tests.m")};
for i = 1:numel(names)
  [passed, total] = test(names{i}, "quiet", stdout);
  assert(total > 0 && passed == total, "test %s: %d of %d passed", ...
         names{i}, passed, total);
end
disp("embedded_blocks: all passed");
