## [keys, queries] = repeat_data (work, n)
## Keys for a quiet call whose every key but a few is a repeat: N keys, each
## one of N/1000 values, so that a call that printed would print a
## duplicate line for nearly every key; for qindexNum int64 words, for the
## text lookups texts of 100 characters. Queries: those N/1000 values.
function [keys, queries] = repeat_data (work, n)
  rand ("seed", n);
  distinct = max (1, round (n / 1000));
  picks = randi (distinct, n, 1);
  if (strcmp (work, "qindexNum"))
    keys = int64 (picks);
    queries = int64 (1:distinct)';
  else
    texts = cellstr ([repmat("r", distinct, 90), reshape(sprintf ("%010d", 1:distinct), 10, [])']);
    keys = texts(picks);
    queries = texts;
  endif
endfunction
