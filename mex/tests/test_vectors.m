% Vector files of `brannoc gen` decoded through the MEX functions give exactly what
% `brannoc decode` (the C interface) writes for them: PUSCH with and without UCI, HARQ
% retransmissions (fed the HARQ struct the MEX returned for the transmission before),
% CQI only, PUCCH, generics other than the defaults, and a call the library refuses.
tool = getenv('BRANNOC_TOOL');
sets = {
  'uci',     '--prb 25 --mcs 15 --cqi 20 --ack 2 --ri 2 --snr 12'
  'data',    '--prb 6 --mcs 10 --snr 4 --blocks 2 --algorithm 2 --pu 4'
  'harq',    '--prb 6 --mcs 10 --max-tx 3 --rv 023 --snr -1 --blocks 2'
  'cqi',     '--tbs 0 --modulation qpsk --prb 2 --cqi 30 --ack 1 --snr 2'
  'small',   '--tbs 0 --modulation 16qam --prb 3 --cqi 9 --ri 1 --cp extended'
  'pucch',   '--channel pucch --cqi 11 --ack 2 --snr 0 --blocks 3'
  'pucchx',  '--channel pucch --cqi 6 --ack 2 --cp extended --blocks 2 --cqi-pu 3'
};
for s = 1:rows(sets)
  % gen ends with 1 on the set whose call the library refuses; decode runs all the same.
  command = sprintf('"%s" gen %s --force --out %s; "%s" decode %s --out %s.out > /dev/null', ...
                    tool, sets{s, 2}, sets{s, 1}, tool, sets{s, 1}, sets{s, 1});
  [status, text] = system(command);
  assert(status == 0 || status == 1, 'set %s: %s', sets{s, 1}, text);  % 1: a mismatch
end

generic_names = {'C_NUM_PU', 'C_ALGORITHM_TYPE', 'C_INTERLEAVER_BUFFER_SIZE', 'C_NUM_CQI_PU'};
checked = 0;
for s = 1:rows(sets)
  files = dir(fullfile(sets{s, 1}, '*.vec'));
  harq = [];
  for f = 1:numel(files)
    v = read_vector_file(fullfile(sets{s, 1}, files(f).name));
    expected = read_vector_file(fullfile([sets{s, 1} '.out'], ...
                                         strrep(files(f).name, '.vec', '.out')));
    generics = struct();
    for n = generic_names
      generics.(n{1}) = v.(n{1});
    end
    st = brannoc_create(generics);
    names = fieldnames(v);
    if strcmp(v.channel, 'pusch')
      control = struct();
      for n = names(strncmp(names, 'SCH_', 4))'
        control.(n{1}) = v.(n{1});
      end
      if isfield(v, 'sys_harq_buffer')
        % A retransmission: what the MEX returned before is what the C interface returned.
        assert(isequal(harq, struct('sys_harq_buffer', v.sys_harq_buffer, ...
                                    'p0_harq_buffer', v.p0_harq_buffer, ...
                                    'p1_harq_buffer', v.p1_harq_buffer)), files(f).name);
      end
      if expected.status ~= 0
        expect_error(files(f).name, @() brannoc_sch(st, v.tb_llr, control), ...
                     sprintf('brannoc:status%d', expected.status), 'ERROR');
        brannoc_destroy(st);
        continue;
      end
      [out, harq] = brannoc_sch(st, v.tb_llr, control, harq);
      results = [fieldnames(harq); fieldnames(out)];
      values = [struct2cell(harq); struct2cell(out)];
    else
      control = struct();
      for n = names(strncmp(names, 'CCH_', 4))'
        control.(n{1}) = v.(n{1});
      end
      out = brannoc_cch(st, v.llr, control);
      results = fieldnames(out);
      values = struct2cell(out);
    end
    brannoc_destroy(st);
    % Every result of the output file, and nothing in the MEX outputs beyond it but sizes.
    for r = 1:numel(results)
      if isfield(expected, results{r})
        assert(isequal(values{r}, expected.(results{r})), '%s: %s differs', ...
               files(f).name, results{r});
        checked = checked + 1;
      elseif strcmp(results{r}, 'harq_buffer_out_size')
        assert(values{r} == numel(harq.sys_harq_buffer));
      else
        array = regexprep(results{r}, '_size$', '');
        assert(isfield(out, array) && values{r} == numel(out.(array)), results{r});
      end
    end
  end
end
assert(checked > 100, "%d results checked", checked);
printf('%d results equal the C interface''s\n', checked);
