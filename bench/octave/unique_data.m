## a = unique_data (kind, n, d)
## The input of a qunique benchmark: N elements drawn from d distinct
## values in random order, of kind "double" (values with fractions, spread
## over many exponents), "int32", "texts" (a cell of 10-character texts) or
## "rows" (an N x 2 double matrix whose rows take d distinct values).
function a = unique_data (kind, n, d)
  rand ("seed", n + d);
  picks = randi (d, n, 1);
  if (d == n)
    picks = randperm (n)';
  endif
  switch (kind)
    case "double"
      pool = (randperm (4 * d)' - 2 * d) * 0.37;
      a = pool(picks);
    case "int32"
      pool = int32 (randperm (4 * d)' - 2 * d);
      a = pool(picks);
    case "texts"
      a = cellstr (reshape (sprintf ("u%09d", picks), 10, [])');
    case "rows"
      a = [floor(picks / 7), mod(picks, 7) * 0.5];
  endswitch
endfunction
