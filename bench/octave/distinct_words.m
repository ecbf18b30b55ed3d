## w = distinct_words (n, seed)
## N distinct nonzero int64 words, negative ones among them, in random order:
## an odd multiplier keeps them distinct.
function w = distinct_words (n, seed)
  rand ("seed", seed);
  w = int64 (randperm (n)) * int64 (2654435761) - int64 (2^55);
endfunction
