function build_sat(outdir)
  % BUILD_SAT  Build the sat MEX module inside MATLAB from these sources.
  %
  %   build_sat          builds sat into mex/matlab/build of the sources
  %   build_sat(outdir)  builds it into outdir
  %
  %   Then addpath(outdir), and help sat. Needs a C++17 compiler that mex
  %   knows (mex -setup C++): gcc or clang on Linux and macOS, MSVC on
  %   Windows. Not tested here: the project's machines have Octave only.
  %
  %   The flags, and why:
  %   -R2017b        the separate-complex API with 64-bit mwSize and
  %                  mwIndex, under which mxCreateDoubleMatrix, mxGetJc and
  %                  mxGetIr are the large-array (_730) forms the gateway
  %                  is written for (-largeArrayDims on releases before
  %                  R2018a does the same)
  %   CXXOPTIMFLAGS  replaced by -O2: mex's default adds -DNDEBUG, which
  %                  would switch off the solver's assertions, kept in
  %                  every build
  %   -ffp-contract=off  no fused multiply-add: the activities, and so the
  %                  search, stay the same on every compiler
  %   -DTOVRA_MATLAB_INTERRUPT and -lut  Ctrl-C stops a running solve,
  %                  through MATLAB's interrupt query in libut
  root = fileparts(fileparts(fileparts(mfilename('fullpath'))));
  if nargin < 1
    outdir = fullfile(root, 'mex', 'matlab', 'build');
  end
  if ~exist(outdir, 'dir')
    mkdir(outdir);
  end
  parts = {'mex', 'solver', fullfile('solver', 'modern'), 'sort', ...
           'host_memory'};
  files = {};
  for i = 1:numel(parts)
    d = dir(fullfile(root, parts{i}, '*.cpp'));
    files = [files, fullfile(root, parts{i}, {d.name})]; %#ok<AGROW>
  end
  if ispc
    flags = {'COMPFLAGS=$COMPFLAGS /std:c++17', 'OPTIMFLAGS=/O2'};
  else
    flags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off', ...
             'CXXOPTIMFLAGS=-O2'};
  end
  mex('-R2017b', flags{:}, '-DTOVRA_MATLAB_INTERRUPT', ...
      ['-I' fullfile(root, 'solver')], ['-I' fullfile(root, 'mex')], ...
      ['-I' fullfile(root, 'host_memory')], ...
      '-lut', '-output', fullfile(outdir, 'sat'), files{:});
  % The help text and the DIMACS functions go beside the module.
  scripts = {'sat.m', 'sat_read_dimacs.m', 'sat_write_dimacs.m'};
  for i = 1:numel(scripts)
    copyfile(fullfile(root, 'mex', scripts{i}), outdir);
  end
  fprintf('build_sat: built %s\n', fullfile(outdir, ['sat.' mexext]));
end
