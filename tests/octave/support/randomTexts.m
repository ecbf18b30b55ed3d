## c = randomTexts (shape, distinct)
## Random texts as a cell array of the given shape, drawn from a pool of
## `distinct` texts so that repeats are many. Half the pool is byte strings
## of 0 to 20 bytes, zeros and non-ASCII bytes among them, some two rows
## high; the other half is made of up to three pieces: '%' formats,
## non-ASCII letters and a 15-byte run, so lengths fall around the 16-byte
## field and two draws often meet. About one element in twenty holds no char
## array.
function c = randomTexts (shape, distinct)
  ## Every draw up front, with rand alone: randi costs a function call.
  pieces = {"a", "b", "%s", "é", "0123456789abcde", "%d%n"};
  isBytes = rand (1, distinct) < 0.5;
  lengths = floor (21 * rand (1, distinct));
  bytes = 1 + floor (255 * rand (distinct, 20));
  bytes(rand (distinct, 20) < 0.03) = 0;
  tall = rand (1, distinct) < 0.2;
  counts = floor (4 * rand (1, distinct));
  picks = 1 + floor (numel (pieces) * rand (3, distinct));
  pool = cell (1, distinct);
  for i = 1:distinct
    if (isBytes(i))
      pool{i} = char (bytes(i, 1:lengths(i)));
      if (tall(i) && mod (lengths(i), 2) == 0)
        pool{i} = reshape (pool{i}, 2, []);
      endif
    else
      pool{i} = ["", pieces{picks(1:counts(i), i)}];
    endif
  endfor
  c = pool(1 + floor (distinct * rand (shape)));
  others = {[], 5, {"x"}, uint8([65 66]), true};
  skip = find (rand (shape) < 0.05);
  c(skip) = others(1 + floor (numel (others) * rand (1, numel (skip))));
endfunction
