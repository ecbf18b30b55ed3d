## [s, a] = member_data (n, hits, klass, cols)
## The set s: n distinct elements (with cols, n distinct rows of cols
## columns) of the class; the queries a: n of them, the fraction hits of them
## in s (drawn at random among s's), the others in no row of s.
function [s, a] = member_data (n, hits, klass, cols)
  rand ("seed", n + cols);
  ids = randperm (2 * n);
  hit = rand (1, n) < hits;
  picks = ids(n + randi (n, 1, n));
  picks(hit) = ids(randi (n, 1, nnz (hit)));
  if (cols == 0)
    s = cast (ids(1:n), klass);
    a = cast (picks, klass);
    if (strcmp (klass, "int64"))
      ## Words far apart, negative ones among them, as IDs are.
      s = s * int64 (2654435761) - int64 (2^55);
      a = a * int64 (2654435761) - int64 (2^55);
    endif
    return;
  endif
  ## Row k holds the digits of its id in base 1000, one a column (the first
  ## one the rest), so distinct ids are distinct rows.
  s = digits_of (ids(1:n)', cols);
  a = digits_of (picks', cols);
endfunction

function m = digits_of (ids, cols)
  m = zeros (numel (ids), cols);
  for c = cols:-1:2
    m(:, c) = mod (ids, 1000);
    ids = floor (ids / 1000);
  endfor
  m(:, 1) = ids;
endfunction
