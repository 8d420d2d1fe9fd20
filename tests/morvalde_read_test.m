% morvalde_read on entries written here, whose 3x3 tables are not
% symmetric, so that rows and columns cannot be confused; an empty file;
% and a file whose size is no multiple of 60.  Run by ctest with Octave:
%   octave-cli --eval "addpath('matlab'); source('tests/morvalde_read_test.m')"
file = [tempname() '.bin'];
f = fopen(file, 'w', 'ieee-le');
for k = 1:3
  fwrite(f, int32([k, -k, 100 * k, -2147483648]), 'int32');
  % Row i, column j (a, b, c) of record k holds 100 k + 10 i + j.
  for i = 1:3
    fwrite(f, single(100 * k + 10 * i + (1:3)), 'float32');
  end
  fwrite(f, single([k + 0.5, -k * 0.25]), 'float32');
end
fclose(f);

r = morvalde_read(file);
assert(isequal(class(r.head), 'int32') && isequal(size(r.head), [3 4]));
assert(isequal(class(r.row), 'single') && isequal(size(r.row), [3 3 3]));
assert(isequal(class(r.tail), 'single') && isequal(size(r.tail), [3 2]));
for k = 1:3
  assert(isequal(r.head(k, :), int32([k, -k, 100 * k, -2147483648])));
  for i = 1:3
    assert(isequal(r.row(i, :, k), single(100 * k + 10 * i + (1:3))));
  end
  assert(isequal(r.tail(k, :), single([k + 0.5, -k * 0.25])));
end

f = fopen(file, 'w');
fclose(f);
r = morvalde_read(file);
assert(isempty(r.head) && isempty(r.row) && isempty(r.tail));

f = fopen(file, 'w');
fwrite(f, zeros(1, 61), 'uint8');
fclose(f);
failed = false;
try
  morvalde_read(file);
catch err
  failed = strcmp(err.identifier, 'morvalde_read:size');
end
assert(failed);
delete(file);
disp('morvalde_read: 1 passed, 0 failed');
