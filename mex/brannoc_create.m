function st = brannoc_create(varargin)
%BRANNOC_CREATE  Create an instance of the brannoc LTE uplink channel decoder model.
%   ST = BRANNOC_CREATE() creates an instance with the default generics.
%   ST = BRANNOC_CREATE(GENERICS) takes the generics from the struct GENERICS, whose fields
%   are those of the C record vexlon_ip_brannoc_generics; omitted fields keep their defaults:
%     C_NUM_PU                   turbo-decoder processing units: 1, 2, 4 or 8 (2)
%     C_ALGORITHM_TYPE           0 max-log-MAP, 1 scaled max-log-MAP, 2 log-MAP (1)
%     C_INTERLEAVER_BUFFER_SIZE  channel-interleaver buffer in symbols: 18432 or 36864 (36864)
%     C_NUM_CQI_PU               CQI decoder processing units: 1 to 4 (1)
%   ST is a handle (a uint64 number) for BRANNOC_SCH, BRANNOC_CCH, BRANNOC_DUMP and
%   BRANNOC_DESTROY. It cannot be used after BRANNOC_DESTROY, nor once the MEX functions are
%   cleared (CLEAR MEX in MATLAB, CLEAR FUNCTIONS in both), which destroys every instance
%   still alive.
%
%   Errors: brannoc:badArgument (a field that is not a generic or not an integer),
%   brannoc:status0 with the library's line (generics the library refuses).
%
%   See also BRANNOC_DESTROY, BRANNOC_SCH, BRANNOC_CCH.
st = brannoc_mex('create', varargin{:});
end
