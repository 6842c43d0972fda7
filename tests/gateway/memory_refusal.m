% Run under an address-space limit of about 3 GB (see CMakeLists.txt):
% problems whose variables alone cannot fit are refused with an error that
% try/catch can handle, instead of the solver ending Octave, and the
% session goes on.
limited = "sat_solver:memory";
sat(0);
[out, r] = sat_call(1, [1 1]);
assert(r == 1);
for M = {"sparse(1e9, 1)", "zeros(0, 1e8)", "{[1 -1e8]}"}
  try
    eval(sprintf("r = sat(1, %s);", M{1}));
    error("memory_refusal:no_error", "%s was not refused", M{1});
  catch e
    assert(strcmp(e.identifier, limited), "%s: %s", M{1}, e.identifier);
    assert(!isempty(strfind(e.message, "not enough memory")), "%s", e.message);
  end
end
% Nothing was created: {x1, x2} with two new units is still decided.
[out, r, x] = sat_call(1, [-1 0; 0 1]);
assert(r == 1 && isequal(x, [-1; 1]), "the refused calls changed the problem");
sat(2);
disp("memory_refusal: all passed");
