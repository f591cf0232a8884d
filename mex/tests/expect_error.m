function expect_error(what, call, id, fragment)
% Runs CALL (a function handle) and fails unless it raises an error with identifier ID whose
% message contains FRAGMENT; WHAT names the case in the failure.
try
  call();
catch err
  if ~strcmp(err.identifier, id) || isempty(strfind(err.message, fragment))
    error('test:failed', '%s: got %s "%s", expected %s "...%s..."', what, err.identifier, ...
          err.message, id, fragment);
  end
  return;
end
error('test:failed', '%s: no error, expected %s', what, id);
end
