function bench_decoder(bench_program, calls, rounds)
%BENCH_DECODER  Cost of a MEX call against the C call on the benchmark transmission.
%   BENCH_DECODER(BENCH_PROGRAM, CALLS, ROUNDS) decodes the transmission of the decoder
%   benchmark sharedChannelCall (64QAM, 100 PRBs, normal cyclic prefix, the 75376-bit
%   transport block of the same bit pattern, Es/N0 20 dB, seed 1, 8 iterations, default
%   generics) through brannoc_sch, ROUNDS times in turn:
%   - CALLS calls asking for the outputs only, then CALLS asking for the HARQ streams too,
%     each block timed whole against the time its calls spent in the library (the C calls
%     they made, brannoc_mex('library_seconds')), in wall-clock time and in processor time,
%     which other processes on a loaded machine do not inflate;
%   - the C benchmark itself (BENCH_PROGRAM, decoder_bench of a build with benchmarks) for
%     about as long, in its own process.
%   It prints the medians over the rounds and their ratios.
%
%   From the repository root, after building brannoc_mex and decoder_bench:
%     octave-cli --eval "addpath('build/release/mex', 'bench/octave'); ...
%                        bench_decoder('build/release/bench/decoder_bench', 20, 5)"
if nargin < 2, calls = 20; end
if nargin < 3, rounds = 5; end
i = (0:75375)';
bits = mod(i * 7 + floor(i / 3), 5) < 2;
sent = brannoc_tx_pusch('num_prb', 100, 'qm', 6, 'transport_block', bits, 'esn0_db', 20);
llr = sent.llr;
control = sent.control;
st = brannoc_create();
out = brannoc_sch(st, llr, control);
assert(out.SCH_TB_crc_error == 0 && isequal(out.SCH_data_out, uint8(bits)));
% Per round and kind (outputs only, with HARQ): whole and in-library wall-clock and processor
% seconds of the block.
wall = zeros(rounds, 2);
cpu = wall;
lib_wall = wall;
lib_cpu = wall;
c_ms = zeros(rounds, 1);
for r = 1:rounds
  for h = 1:2
    brannoc_mex('library_seconds');
    start = tic;
    cpu_start = cputime();
    if h == 1
      for k = 1:calls
        out = brannoc_sch(st, llr, control);
      end
    else
      for k = 1:calls
        [out, harq] = brannoc_sch(st, llr, control);
      end
    end
    cpu(r, h) = cputime() - cpu_start;
    wall(r, h) = toc(start);
    [lib_wall(r, h), lib_cpu(r, h)] = brannoc_mex('library_seconds');
  end
  [status, text] = system(sprintf(['"%s" --benchmark_filter=sharedChannelCall/iterations:8 ' ...
                                   '--benchmark_min_time=%g --benchmark_format=json'], ...
                                  bench_program, sum(wall(r, :)) / 2));
  assert(status == 0, text);
  value = regexp(text, '"real_time": ([0-9.e+]+)', 'tokens', 'once');
  c_ms(r) = str2double(value{1});
end
brannoc_destroy(st);
names = {'outputs only', 'with HARQ'};
for h = 1:2
  per_call = 1e3 * median(wall(:, h)) / calls;
  fprintf(['%-12s: %.3f ms per call, %.3f ms of it in the library: whole / library %.4f ' ...
           '(processor time %.4f); decoder_bench %.3f ms, MEX / decoder_bench %.4f\n'], ...
          names{h}, per_call, 1e3 * median(lib_wall(:, h)) / calls, ...
          median(wall(:, h) ./ lib_wall(:, h)), median(cpu(:, h) ./ lib_cpu(:, h)), ...
          median(c_ms), per_call / median(c_ms));
end
