function brannoc_dump(varargin)
%BRANNOC_DUMP  Switch on a debug dump of an instance.
%   BRANNOC_DUMP(ST, KEY, CHANNEL, PREFIX) writes the dump of KEY (0..32) of CHANNEL
%   (0 shared, 1 control) from now on into the file <PREFIX><piece>.log. Switching a key on
%   again closes its file and opens the new one. The control channel has keys 1, 3, 27, 28
%   and 32.
%
%   Errors: brannoc:status0 when KEY or CHANNEL is out of range; a file that cannot be
%   opened is reported as a brannoc:warning with the library's lines.
%
%   See also BRANNOC_CREATE.
brannoc_mex('dump', varargin{:});
end
