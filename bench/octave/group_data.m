## x = group_data (n, d)
## N values drawn from d distinct ones (all d of them when d = N), in random
## order.
function x = group_data (n, d)
  pool = distinct_words (d, n + d);
  if (d == n)
    x = pool;
  else
    x = pool(randi (d, 1, n));
  endif
endfunction
