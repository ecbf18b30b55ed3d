## [keys, queries] = num_data (n, hits)
## Keys: N distinct words; queries: N of them, the fraction hits of them keys
## (drawn at random among the keys), the others words that are no key.
function [keys, queries] = num_data (n, hits)
  words = distinct_words (2 * n, n);
  keys = words(1:n);
  hit = rand (1, n) < hits;
  queries = words(n + randi (n, 1, n));
  queries(hit) = keys(randi (n, 1, nnz (hit)));
endfunction
