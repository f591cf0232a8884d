function out = brannoc_cch(varargin)
%BRANNOC_CCH  Decode one PUCCH transmission (format 2/2a/2b CQI with ACK, or ACK alone).
%   OUT = BRANNOC_CCH(ST, LLR, CONTROL) decodes the soft values LLR (an int32 vector, or a
%   double vector of integers) with the instance ST. CONTROL is a struct with every field of
%   the C record vexlon_ip_brannoc_CCH_controlData: CCH_UCI_OP_SIZE, CCH_CP, CCH_ACK_OP_SIZE,
%   CCH_USER_ID, CCH_TAG (brannoc_tx_pucch returns one).
%
%   OUT has the uint8 bit columns CCH_data_out (CQI) and CCH_ACK_out, CCH_TAG_out and the
%   sizes CCH_data_out_size, CCH_ACK_out_size.
%
%   Errors: brannoc:status<N> with the library's line; brannoc:badArgument naming the
%   argument or field.
%
%   See also BRANNOC_TX_PUCCH, BRANNOC_SCH.
out = brannoc_mex('cch', varargin{:});
end
