% The README's MATLAB/Octave example runs as written.
text = fileread(getenv('BRANNOC_README'));
block = regexp(text, '```matlab\n(.*?)```', 'tokens', 'once');
assert(~isempty(block), 'no matlab example in the README');
eval(block{1});
