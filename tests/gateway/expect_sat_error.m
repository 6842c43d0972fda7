function expect_sat_error(id, message, statement)
  % Evaluates statement (a string) and asserts that it raises the error id
  % with message. Octave puts "sat: " in front of a MEX function's message
  % and drops a trailing newline, so the message must end the text raised;
  % an empty message checks the identifier alone.
  if (numel(message) > 0 && message(end) == "\n")
    message = message(1:end-1);
  end
  try
    eval(statement);
  catch e
    assert(strcmp(e.identifier, id), "%s: identifier '%s', expected '%s'", ...
           statement, e.identifier, id);
    n = numel(message);
    assert(n == 0 || (numel(e.message) >= n &&
                      strcmp(e.message(end-n+1:end), message)), ...
           "%s: message '%s' does not end with '%s'", statement, e.message, ...
           message);
    return;
  end
  error("gateway_test:no_error", "%s raised no error, expected %s", ...
        statement, id);
end
