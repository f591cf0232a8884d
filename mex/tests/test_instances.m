% Instances: two used alternately keep their state apart; a HARQ retransmission goes through
% the returned struct; a handle cannot be used after destroy or once the MEX functions are
% cleared; dumps; help.
% Each instance has its own generics and its own transmissions: a transport block whose first
% transmission fails and whose retransmission (rv 2) passes, and a PUCCH call.
algorithms = [0 2];
sizes = {{'num_prb', 4, 'qm', 4, 'transport_block', mod(0:2999, 7)' < 3}, ...
         {'num_prb', 3, 'qm', 2, 'transport_block', mod(0:799, 5)' < 2, 'cqi', [1 0 1 1 0 1 1 1 0 0 1 0]}};
for a = 1:2
  first(a) = brannoc_tx_pusch(sizes{a}{:}, 'esn0_db', 10 - 6 * (a - 1), 'seed', 3);
  second(a) = brannoc_tx_pusch(sizes{a}{:}, 'esn0_db', 10 - 6 * (a - 1), 'seed', 4, 'rv', 2);
  retx(a) = setfield(second(a).control, 'SCH_ND', 0);
  pucch(a) = brannoc_tx_pucch('cqi', [1 0 1 1 0 a - 1], 'ack', [1 0], 'esn0_db', -2, 'seed', a);
end

% Alone: one instance at a time.
for a = 1:2
  st = brannoc_create(struct('C_ALGORITHM_TYPE', algorithms(a)));
  [alone(a).first, alone(a).harq] = brannoc_sch(st, first(a).llr, first(a).control);
  alone(a).retx = brannoc_sch(st, second(a).llr, retx(a), alone(a).harq);
  alone(a).pucch = brannoc_cch(st, pucch(a).llr, pucch(a).control);
  brannoc_destroy(st);
  assert(alone(a).first.SCH_TB_crc_error == 1 && alone(a).retx.SCH_TB_crc_error == 0);
  assert(isequal(alone(a).retx.SCH_data_out, second(a).transport_block));
end

% Alternately, the PUCCH calls in between: the same results.
st = [brannoc_create(struct('C_ALGORITHM_TYPE', 0)), brannoc_create(struct('C_ALGORITHM_TYPE', 2))];
assert(st(1) ~= st(2));
out = alone;  % the same fields in the same order, each assigned again below
for a = 1:2
  [out(a).first, out(a).harq] = brannoc_sch(st(a), first(a).llr, first(a).control);
end
for a = [2 1]
  out(a).pucch = brannoc_cch(st(a), pucch(a).llr, pucch(a).control);
end
for a = 1:2
  out(a).retx = brannoc_sch(st(a), second(a).llr, retx(a), out(a).harq);
end
assert(isequal(out, alone));

% The dump of one instance holds the calls of that instance only.
delete('two-*.log');
brannoc_dump(st(2), 1, 0, 'two-');
brannoc_sch(st(1), first(1).llr, first(1).control);
files = dir('two-*.log');
assert(numel(files) >= 1 && all([files.bytes] == 0));
brannoc_sch(st(2), first(2).llr, first(2).control);

% Destroy once (which closes the dump files); then every use of the handle, a second destroy
% included, is refused.
brannoc_destroy(st(2));
files = dir('two-*.log');
assert(any([files.bytes] > 0));
uses = {@() brannoc_destroy(st(2)), @() brannoc_sch(st(2), first(2).llr, first(2).control), ...
        @() brannoc_cch(st(2), pucch(2).llr, pucch(2).control), @() brannoc_dump(st(2), 1, 0, 'x')};
for u = 1:numel(uses)
  expect_error(sprintf('use %d after destroy', u), uses{u}, 'brannoc:badArgument', ...
               'st is not a live instance');
end
brannoc_cch(st(1), pucch(1).llr, pucch(1).control);

% Clearing the MEX functions (clear mex in MATLAB, clear functions in both) destroys what is
% left: the old handle is refused, and a new instance gets a new handle.
clear functions
expect_error('use after clear functions', @() brannoc_cch(st(1), pucch(1).llr, pucch(1).control), ...
             'brannoc:badArgument', 'st is not a live instance');
fresh = brannoc_create();
assert(~any(fresh == st));
assert(isequal(brannoc_cch(fresh, pucch(1).llr, pucch(1).control), alone(1).pucch));
brannoc_destroy(fresh);

% Help text of every function.
for name = {'brannoc_create', 'brannoc_destroy', 'brannoc_sch', 'brannoc_cch', ...
            'brannoc_dump', 'brannoc_tx_pusch', 'brannoc_tx_pucch'}
  text = evalc(sprintf('help %s', name{1}));
  assert(~isempty(strfind(text, upper(name{1}))), name{1});
end
