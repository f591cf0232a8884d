function bench_decoder(bench_program, calls, rounds)
%BENCH_DECODER  Cost of a MEX call against the C call on the benchmark transmission.
%   BENCH_DECODER(BENCH_PROGRAM, CALLS, ROUNDS) decodes the transmission of the decoder
%   benchmark sharedChannelCall (64QAM, 100 PRBs, normal cyclic prefix, the 75376-bit
%   transport block of the same bit pattern, Es/N0 20 dB, seed 1, 8 iterations, default
%   generics) CALLS times through brannoc_sch, then runs that benchmark (BENCH_PROGRAM, the
%   decoder_bench program of a build with benchmarks) for about as long, ROUNDS times in
%   turn, and prints the time per call of each, their medians and the ratio.
%
%   From the repository root, after building brannoc_mex and decoder_bench:
%     octave-cli --eval "addpath('build/release/mex', 'bench/octave'); ...
%                        bench_decoder('build/release/bench/decoder_bench', 20, 5)"
if nargin < 2, calls = 20; end
if nargin < 3, rounds = 5; end
i = (0:75375)';
bits = mod(i * 7 + floor(i / 3), 5) < 2;
sent = brannoc_tx_pusch('num_prb', 100, 'qm', 6, 'transport_block', bits, 'esn0_db', 20);
st = brannoc_create();
out = brannoc_sch(st, sent.llr, sent.control);
assert(out.SCH_TB_crc_error == 0 && isequal(out.SCH_data_out, uint8(bits)));
mex_ms = zeros(rounds, 1);
c_ms = zeros(rounds, 1);
for r = 1:rounds
  start = tic;
  for k = 1:calls
    brannoc_sch(st, sent.llr, sent.control);
  end
  mex_ms(r) = 1e3 * toc(start) / calls;
  [status, text] = system(sprintf(['"%s" --benchmark_filter=sharedChannelCall/iterations:8 ' ...
                                   '--benchmark_min_time=%g --benchmark_format=json'], ...
                                  bench_program, mex_ms(r) * calls / 1e3));
  assert(status == 0, text);
  value = regexp(text, '"real_time": ([0-9.e+]+)', 'tokens', 'once');
  c_ms(r) = str2double(value{1});
  fprintf('round %d: MEX %.3f ms, C %.3f ms per call\n', r, mex_ms(r), c_ms(r));
end
brannoc_destroy(st);
fprintf('median per call: MEX %.3f ms, C %.3f ms, MEX / C = %.4f\n', median(mex_ms), ...
        median(c_ms), median(mex_ms) / median(c_ms));
end
