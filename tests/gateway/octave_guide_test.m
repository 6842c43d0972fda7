% Runs every ```octave snippet of docs/octave.md in order, in one session,
% as a reader would paste them: a snippet that fails, or an assertion in
% it that does not hold, fails the guide. Function definitions in a
% snippet are taken out and defined first, as Octave needs them.
guide = fullfile(fileparts(mfilename("fullpath")), "..", "..", "docs", ...
                 "octave.md");
text = fileread(guide);
snippets = regexp(text, '```octave\n(.*?)```', "tokens");
assert(numel(snippets) >= 6, "%d snippets in %s", numel(snippets), guide);
function run_snippet(code)
  evalin("base", code);
end
for i = 1:numel(snippets)
  code = snippets{i}{1};
  % An Octave script defines its functions as it reads them: one in the
  % middle of eval'd code must come first.
  functions = regexp(code, '(?ms)^function .*?^end\n', "match");
  for f = 1:numel(functions)
    evalin("base", functions{f});
    code = strrep(code, functions{f}, "");
  end
  try
    evalc("run_snippet(code)");
  catch e
    error("octave_guide:snippet", "snippet %d of docs/octave.md: %s\n%s", ...
          i, e.message, snippets{i}{1});
  end
end
disp("octave_guide: all passed");
