function bench_decoder(bench_program, calls, rounds)
%BENCH_DECODER  Cost of a MEX call against the C call on the benchmark transmission.
%   BENCH_DECODER(BENCH_PROGRAM, CALLS, ROUNDS) decodes the transmission of the decoder
%   benchmark sharedChannelCall (64QAM, 100 PRBs, normal cyclic prefix, the 75376-bit
%   transport block of the same bit pattern, Es/N0 20 dB, seed 1, 8 iterations, default
%   generics) through brannoc_sch, ROUNDS times in turn:
%   - CALLS calls asking for the outputs only, then CALLS asking for the HARQ streams too,
%     each timed whole and against the time it spent in the library (the C call it made,
%     brannoc_mex('library_seconds')): the MEX layer's cost in the same process;
%   - the C benchmark itself (BENCH_PROGRAM, decoder_bench of a build with benchmarks) for
%     about as long, in its own process.
%   It prints the medians and their ratios.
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
whole = zeros(calls, rounds, 2);  % ms per call: outputs only, with HARQ
inside = whole;
c_ms = zeros(rounds, 1);
for r = 1:rounds
  for k = 1:calls
    start = tic;
    out = brannoc_sch(st, sent.llr, sent.control);
    whole(k, r, 1) = 1e3 * toc(start);
    inside(k, r, 1) = 1e3 * brannoc_mex('library_seconds');
    start = tic;
    [out, harq] = brannoc_sch(st, sent.llr, sent.control);
    whole(k, r, 2) = 1e3 * toc(start);
    inside(k, r, 2) = 1e3 * brannoc_mex('library_seconds');
  end
  [status, text] = system(sprintf(['"%s" --benchmark_filter=sharedChannelCall/iterations:8 ' ...
                                   '--benchmark_min_time=%g --benchmark_format=json'], ...
                                  bench_program, 1e-3 * sum(sum(whole(:, r, :)))));
  assert(status == 0, text);
  value = regexp(text, '"real_time": ([0-9.e+]+)', 'tokens', 'once');
  c_ms(r) = str2double(value{1});
end
brannoc_destroy(st);
names = {'outputs only', 'with HARQ'};
for h = 1:2
  w = whole(:, :, h);
  c = inside(:, :, h);
  fprintf(['%-12s: whole call %.3f ms, in the library %.3f ms, MEX layer %.1f us per call ' ...
           '(whole / library %.4f); decoder_bench %.3f ms (whole / decoder_bench %.4f)\n'], ...
          names{h}, median(w(:)), median(c(:)), 1e3 * median(w(:) - c(:)), ...
          median(w(:) ./ c(:)), median(c_ms), median(w(:)) / median(c_ms));
end
end
