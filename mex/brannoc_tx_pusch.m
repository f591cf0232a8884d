function tx = brannoc_tx_pusch(varargin)
%BRANNOC_TX_PUSCH  One PUSCH transmission from the project's uplink transmitter.
%   TX = BRANNOC_TX_PUSCH(NAME, VALUE, ...) or BRANNOC_TX_PUSCH(OPTIONS) codes a transport
%   block and CQI, ACK and RI bits as TS 36.212 5.2.2 does, maps them to symbols, passes them
%   through the channel and quantises the soft values as the decoder reads them. Options:
%     num_prb          resource blocks (required)
%     qm               modulation order: 2, 4 or 6 (required)
%     transport_block  bits of the transport block (default none: control only)
%     cqi, ack, ri     bits of the CQI report, HARQ-ACK and RI (default none)
%     extended_cp      1 for the extended cyclic prefix (default 0)
%     rv               redundancy version 0..3 (default 0)
%     beta_indices     CQI, ACK and RI offset indices of TS 36.213 8.6.3 (default [8 6 6])
%     initial_num_prb  resource blocks of the initial transmission (default 0: num_prb)
%     esn0_db          Es/N0 of the AWGN channel in dB (default []: noise-free soft values
%                      of +-ideal_amplitude)
%     seed             noise seed (default 1)
%     llr_scale        scale of the soft values (default 1)
%     ideal_amplitude  magnitude of noise-free soft values, 1..127 (default 64)
%
%   TX has llr (int32 column), control (the struct BRANNOC_SCH takes; SCH_ND 1, set it to 0
%   and SCH_RV to the new rv to retransmit), harq_length, code_blocks and the bits sent as
%   uint8 columns: transport_block, cqi, ack, ri.
%
%   See also BRANNOC_SCH, BRANNOC_TX_PUCCH.
tx = brannoc_mex('tx_pusch', varargin{:});
end
