## [keys, queries] = text_data (n, hits)
## The same as num_data, as 10-character texts.
function [keys, queries] = text_data (n, hits)
  rand ("seed", n);
  ids = randperm (2 * n);
  texts = @(v) cellstr (reshape (sprintf ("k%09d", v), 10, [])')';
  hit = rand (1, n) < hits;
  picks = ids(n + randi (n, 1, n));
  picks(hit) = ids(randi (n, 1, nnz (hit)));
  keys = texts (ids(1:n));
  queries = texts (picks);
endfunction
