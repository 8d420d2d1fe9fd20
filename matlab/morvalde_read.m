function r = morvalde_read(path)
%MORVALDE_READ Read a binary results file written by morvalde.
%   R = MORVALDE_READ(PATH) reads the 60-byte little-endian entries of the
%   file at PATH and returns a struct of N records:
%     R.head  N-by-4 int32        head1 to head4 of each record
%     R.row   3-by-3-by-N single  R.row(i, :, k): a, b and c of row i of
%                                 record k
%     R.tail  N-by-2 single       tail1 and tail2 of each record
%   The file is read a million records at a time, each chunk's fields
%   put straight into their arrays, so that the memory taken is about the
%   file's size, and the bits of every value are kept (NaNs included).
%   Works in MATLAB and in GNU Octave.
%
%   Example:
%     r = morvalde_read('results.bin');
%     r.head(:, 3)'        % head3 of every record
%     r.row(2, :, 1)       % row 2 (a, b, c) of the first record
%     r.tail(:, 1)'        % tail1 of every record

  entry = 60;  % bytes: 4 int32, then 11 float32
  f = fopen(path, 'r', 'ieee-le');
  if f < 0
    error('morvalde_read:open', 'cannot open ''%s''', path);
  end
  closer = onCleanup(@() fclose(f));
  fseek(f, 0, 'eof');
  bytes = ftell(f);
  if mod(bytes, entry) ~= 0
    error('morvalde_read:size', ...
          '''%s'' holds %d bytes, not a multiple of %d: not a binary results file', ...
          path, bytes, entry);
  end
  n = bytes / entry;

  r.head = zeros(n, 4, 'int32');
  r.row = zeros(3, 3, n, 'single');
  r.tail = zeros(n, 2, 'single');
  chunk = 1048576;  % records read at once
  fseek(f, 0, 'bof');
  for first = 1:chunk:n
    m = min(chunk, n - first + 1);
    at = first:first + m - 1;
    words = fread(f, [15, m], 'uint32=>uint32');  % a column a record
    r.head(at, :) = reshape(typecast(reshape(words(1:4, :), 1, []), 'int32'), 4, m).';
    % The file lists the table row by row: a, b, c of row 1, then row 2...
    row = reshape(typecast(reshape(words(5:13, :), 1, []), 'single'), 3, 3, m);
    r.row(:, :, at) = permute(row, [2 1 3]);
    r.tail(at, :) = reshape(typecast(reshape(words(14:15, :), 1, []), 'single'), 2, m).';
  end
end
