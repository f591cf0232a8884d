% Every refusal of the MEX functions: bad arguments name the argument or field (and
% brannoc:badArgument), failed C calls give brannoc:status<N> with the library's line, and
% no value of any kind in any position crashes the session.
st = brannoc_create();
p = brannoc_tx_pusch('num_prb', 2, 'qm', 2, 'transport_block', ones(100, 1), 'cqi', ones(4, 1));
q = brannoc_tx_pucch('cqi', [1 0 1 1], 'ack', 1);
with = @(s, name, value) setfield(s, name, value);
bad = 'brannoc:badArgument';
cases = {
  % what, call, identifier, message fragment
  'generics not a struct', @() brannoc_create(3), bad, 'generics must be a 1x1 struct; got 3 (double)'
  'unknown generic', @() brannoc_create(struct('C_NUM_PUS', 2)), bad, 'generics has no field C_NUM_PUS'
  'fractional generic', @() brannoc_create(struct('C_NUM_PU', 1.5)), bad, 'generics.C_NUM_PU must be an integer scalar in 0..4294967295; got 1.5'
  'refused generic', @() brannoc_create(struct('C_NUM_PU', 3)), 'brannoc:status0', 'C_NUM_PU'
  'two generics', @() brannoc_create(struct(), 1), bad, 'usage: st = brannoc_create(generics)'
  'handle of double', @() brannoc_sch(1, p.llr, p.control), bad, 'st must be an instance handle from brannoc_create (a uint64 scalar); got 1 (double)'
  'made-up handle', @() brannoc_cch(uint64(12345), q.llr, q.control), bad, 'st is not a live instance'
  'too few arguments', @() brannoc_sch(st, p.llr), bad, 'usage: [out, harq] = brannoc_sch(st, llr, control, harq)'
  'fractional llr', @() brannoc_sch(st, double(p.llr) + 0.5, p.control), bad, 'llr must be an int32 vector (convert with int32(llr)); element 1 is'
  'llr beyond int32', @() brannoc_cch(st, [2^31; double(q.llr(2:end))], q.control), bad, 'element 1 is 2147483648'
  'single llr', @() brannoc_cch(st, single(q.llr), q.control), bad, 'convert with int32(llr)); got a 21x1 single array'
  'llr matrix', @() brannoc_cch(st, int32(ones(4, 6)), q.control), bad, 'got a 4x6 int32 array'
  'complex llr', @() brannoc_cch(st, complex(q.llr), q.control), bad, 'complex'
  'control missing', @() brannoc_sch(st, p.llr, rmfield(p.control, 'SCH_TAG')), bad, 'control lacks the field SCH_TAG'
  'control stray', @() brannoc_cch(st, q.llr, with(q.control, 'CCH_TAGS', 1)), bad, 'control has no field CCH_TAGS'
  'control negative', @() brannoc_sch(st, p.llr, with(p.control, 'SCH_RV', -1)), bad, 'control.SCH_RV must be'
  'control text', @() brannoc_cch(st, q.llr, with(q.control, 'CCH_CP', 'x')), bad, 'control.CCH_CP must be'
  'control array', @() brannoc_sch(st, p.llr, [p.control p.control]), bad, 'control must be a 1x1 struct; got a 1x2 struct array'
  'rv out of range', @() brannoc_sch(st, p.llr, with(p.control, 'SCH_RV', 4)), 'brannoc:status133', 'ERROR:decoder:Simulate called with inputs.controlData.SCH_RV>3'
  'llr one short', @() brannoc_sch(st, p.llr(2:end), p.control), 'brannoc:status151', 'ERROR:decoder:llr_size (575) must be same size'
  'retransmission without HARQ', @() brannoc_sch(st, p.llr, with(p.control, 'SCH_ND', 0)), 'brannoc:status148', 'null pointer for inputs.sys_harq_buffer and not new data'
  'HARQ lengths', @() brannoc_sch(st, p.llr, p.control, struct('sys_harq_buffer', int32(1:3), 'p0_harq_buffer', int32(1:3), 'p1_harq_buffer', int32(1:2))), bad, 'must be of one length; got 3, 3 and 2'
  'HARQ stream missing', @() brannoc_sch(st, p.llr, p.control, struct('sys_harq_buffer', 1, 'p0_harq_buffer', 1)), bad, 'harq lacks the field p1_harq_buffer'
  'HARQ of text', @() brannoc_sch(st, p.llr, p.control, 'harq'), bad, 'harq must be a 1x1 struct'
  'PUCCH llr size', @() brannoc_cch(st, q.llr(1:20), q.control), 'brannoc:status600', 'Error: Could not decode CCH'
  'PUCCH CQI bits', @() brannoc_cch(st, q.llr, with(q.control, 'CCH_UCI_OP_SIZE', 14)), 'brannoc:status502', 'CCH_UCI_OP_SIZE>13'
  'dump key', @() brannoc_dump(st, 33, 0, 'x'), 'brannoc:status0', 'no dump key 33 on channel 0'
  'dump prefix', @() brannoc_dump(st, 1, 0, 7), bad, 'prefix must be a character row vector'
  'tx odd options', @() brannoc_tx_pusch('num_prb', 2, 'qm'), bad, 'name-value pairs'
  'tx missing option', @() brannoc_tx_pusch('qm', 2), bad, 'the options lacks the field num_prb'
  'tx unknown option', @() brannoc_tx_pusch('num_prb', 2, 'qm', 2, 'snr', 3), bad, 'the options has no field snr'
  'tx option twice', @() brannoc_tx_pucch('ack', 1, 'ack', 0), bad, 'option ack given twice'
  'tx option name', @() brannoc_tx_pucch('a b', 1), bad, 'option name 1 ''a b'' is not a name'
  'tx bits', @() brannoc_tx_pusch('num_prb', 2, 'qm', 2, 'transport_block', [1 2 0]), bad, 'transport_block must hold bits (0 or 1); element 2 is 2'
  'tx beta indices', @() brannoc_tx_pusch('num_prb', 2, 'qm', 2, 'beta_indices', [1 2]), bad, 'beta_indices (CQI, ACK, RI) must be a vector of 3'
  'tx refused', @() brannoc_tx_pusch('num_prb', 2, 'qm', 3), bad, 'the transmitter refused the parameters'
  'tx noise', @() brannoc_tx_pucch('ack', 1, 'esn0_db', Inf), bad, 'esn0_db must be a real finite scalar'
  'tx PUCCH refused', @() brannoc_tx_pucch('cqi', ones(14, 1)), bad, 'the transmitter refused the parameters'
  'no command', @() brannoc_mex('decode'), bad, 'no brannoc_mex command decode'
  'too many outputs', @() eval('[~, ~] = brannoc_mex(''tx_pucch'', ''ack'', 1);'), bad, 'tx_pucch gives at most 1 outputs'
};
for c = 1:rows(cases)
  expect_error(cases{c, 1}, cases{c, 2}, cases{c, 3}, cases{c, 4});
end

% The message is the library's line as it is, with nothing before it.
try
  brannoc_create(struct('C_NUM_PU', 3));
catch err
  assert(~isempty(regexp(err.message, '^File: \S+ERROR:encoder:C_NUM_PU must be 1, 2, 4 or 8\.$')));
end

% Lines the library prints for a call that succeeds are a brannoc:warning, also when
% warnings of that identifier are made errors.
lastwarn('');
brannoc_dump(st, 1, 0, '/nonexistent-folder/x');
[text, id] = lastwarn();
assert(strcmp(id, 'brannoc:warning') && ~isempty(strfind(text, 'Could not open output file')));
warning('error', 'brannoc:warning');
expect_error('warning made an error', @() brannoc_dump(st, 1, 0, '/nonexistent-folder/x'), ...
             'brannoc:warning', 'Could not open output file');
warning('on', 'brannoc:warning');

% Values of every kind in every argument position: an error of the functions' own, or a
% result, never a crash.
strange = {[], {}, {1}, struct('a', {1, 2}), @sin, 1i, sparse(1), 'text', NaN, -Inf, ...
           int8(-1), uint64(2^64 - 1), true, zeros(2, 2, 2), single(3)};
calls = {@(a) brannoc_create(a), @(a) brannoc_destroy(a), @(a) brannoc_sch(a, p.llr, p.control), ...
         @(a) brannoc_sch(st, a, p.control), @(a) brannoc_sch(st, p.llr, a), ...
         @(a) brannoc_sch(st, p.llr, p.control, a), @(a) brannoc_cch(st, a, q.control), ...
         @(a) brannoc_cch(st, q.llr, a), @(a) brannoc_dump(st, a, 0, 'x'), ...
         @(a) brannoc_dump(st, 1, 0, a), @(a) brannoc_tx_pusch('num_prb', a, 'qm', 2), ...
         @(a) brannoc_tx_pusch('num_prb', 2, 'qm', 2, 'ri', a), @(a) brannoc_tx_pucch(a), ...
         @(a) brannoc_tx_pucch('cqi', [1 0 1], 'seed', a), @(a) brannoc_mex(a)};
for k = 1:numel(calls)
  for s = 1:numel(strange)
    try
      calls{k}(strange{s});
    catch err
      assert(strncmp(err.identifier, 'brannoc:', 8), '%s: %s', func2str(calls{k}), err.message);
    end
  end
end
brannoc_destroy(st);
