function tx = brannoc_tx_pucch(varargin)
%BRANNOC_TX_PUCCH  One PUCCH transmission from the project's uplink transmitter.
%   TX = BRANNOC_TX_PUCCH(NAME, VALUE, ...) or BRANNOC_TX_PUCCH(OPTIONS) codes up to 13 CQI
%   bits with the (20,A) code of TS 36.212 5.2.3 and up to two ACK bits (beside the codeword
%   with the normal cyclic prefix, inside it with the extended), or ACK bits alone. Options:
%   cqi, ack (bits), extended_cp (0 or 1), and the channel options of BRANNOC_TX_PUSCH:
%   esn0_db, seed, llr_scale, ideal_amplitude.
%
%   TX has llr (int32 column), control (the struct BRANNOC_CCH takes) and the bits sent as
%   uint8 columns cqi and ack.
%
%   See also BRANNOC_CCH, BRANNOC_TX_PUSCH.
tx = brannoc_mex('tx_pucch', varargin{:});
end
