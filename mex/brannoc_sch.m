function [out, harq] = brannoc_sch(varargin)
%BRANNOC_SCH  Decode one PUSCH transmission (data with HARQ combining, CQI, ACK, RI).
%   [OUT, HARQ] = BRANNOC_SCH(ST, LLR, CONTROL) decodes the soft values LLR with the
%   instance ST. [OUT, HARQ] = BRANNOC_SCH(ST, LLR, CONTROL, HARQ) passes the HARQ soft
%   values a previous call returned, for a retransmission (CONTROL.SCH_ND = 0).
%
%   LLR      int32 vector of raw 8:5 soft values in channel order (32 = 1.0, 0 or more
%            favours bit 1). A double vector is taken when every value is an integer in the
%            int32 range; anything else is refused (convert with int32(llr)).
%   CONTROL  struct with every field of the C record vexlon_ip_brannoc_SCH_controlData
%            (SCH_CQI_IP_SIZE ... SCH_TAG); brannoc_tx_pusch returns one.
%   HARQ     struct of int32 vectors sys_harq_buffer, p0_harq_buffer, p1_harq_buffer of one
%            length (the second output of an earlier call), or omitted / [] for new data.
%
%   OUT has the outputs of the C record vexlon_ip_brannoc_SCH_outputs: the uint8 bit columns
%   SCH_data_out, SCH_CQI_out, SCH_ACK_out, SCH_RI_out, CW_CRC_out (per code block, 1 when
%   its CRC failed), the flags SCH_TB_crc_error, SCH_CQI_crc_error, SCH_ACK_parity_error,
%   SCH_RI_parity_error, SCH_TAG_out and the sizes SCH_data_out_size, SCH_CQI_out_size,
%   SCH_ACK_out_size, SCH_RI_out_size, CW_CRC_out_size, harq_buffer_out_size.
%   HARQ has the three int32 columns to pass back, unchanged, with a retransmission (made
%   only when the call asks for it).
%
%   Errors: brannoc:status<N> with the library's line when the call returns status N (see
%   the C header for the codes); brannoc:badArgument naming the argument or field.
%
%   Example:
%     st = brannoc_create();
%     tx = brannoc_tx_pusch('num_prb', 6, 'qm', 2, 'transport_block', randi([0 1], 1000, 1));
%     out = brannoc_sch(st, tx.llr, tx.control);
%     isequal(out.SCH_data_out, tx.transport_block)
%
%   See also BRANNOC_CREATE, BRANNOC_TX_PUSCH, BRANNOC_CCH.
if nargout < 2  % the HARQ streams (0.9 MB for the largest block) are made only when asked for
  out = brannoc_mex('sch', varargin{:});
else
  [out, harq] = brannoc_mex('sch', varargin{:});
end
end
