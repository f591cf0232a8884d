function v = read_vector_file(path)
% The names and values of a vector file or an output file of `brannoc decode`: scalars as
% doubles, soft-value arrays as int32 columns, bit arrays as uint8 columns ('.' in a name
% becomes '_').
text = fileread(path);
text = regexprep(text, '#[^\n]*', '');
tokens = regexp(text, '\S+', 'match');
v = struct('kind', tokens{1}, 'channel', '');
k = 3;
if strcmp(tokens{3}, 'channel')  % output files have no channel line
  v.channel = tokens{4};
  k = 5;
end
while k <= numel(tokens)
  name = tokens{k};
  field = strrep(name, '.', '_');
  value = str2double(tokens{k + 1});
  k = k + 2;
  if any(strcmp(name, {'tb_llr', 'llr', 'sys_harq_buffer', 'p0_harq_buffer', 'p1_harq_buffer'}))
    v.(field) = reshape(int32(str2double(tokens(k:k + value - 1))), [], 1);
    k = k + value;
  elseif strncmp(name, 'expect.', 7) || (numel(name) > 4 && strcmp(name(end-3:end), '_out') ...
                                          && isempty(strfind(name, 'TAG')))
    bits = '';
    while numel(bits) < value
      bits = [bits tokens{k}];
      k = k + 1;
    end
    v.(field) = reshape(uint8(bits - '0'), [], 1);
  else
    v.(field) = value;
  end
end
end
