function varargout = brannoc_call(varargin)
% Calls the MEX gateway brannoc_mex with the same arguments and outputs. Octave puts the
% gateway's name before an error's message; it is taken off, so that the message is the
% library's line (or the refusal) in Octave as in MATLAB.
try
  [varargout{1:nargout}] = brannoc_mex(varargin{:});
catch err
  rethrow(struct('message', regexprep(err.message, '^brannoc_mex: ', ''), ...
                 'identifier', err.identifier, 'stack', err.stack));
end
end
