function brannoc_destroy(varargin)
%BRANNOC_DESTROY  Destroy an instance made by BRANNOC_CREATE.
%   BRANNOC_DESTROY(ST) destroys the instance and closes its dump files. Using ST again,
%   destroying it twice included, raises brannoc:badArgument.
%
%   See also BRANNOC_CREATE.
brannoc_mex('destroy', varargin{:});
end
