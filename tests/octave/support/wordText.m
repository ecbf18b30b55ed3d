## s = wordText (w)
## A uint64 word in decimal, exactly, where printf writes a word past
## intmax ("int64") as a rounded double.
function s = wordText (w)
  ## Long division by 10 on the two 32-bit halves, exact in doubles.
  hi = double (bitshift (w, -32));
  lo = double (bitand (w, uint64 (4294967295)));
  s = "";
  do
    rest = mod (hi, 10) * 4294967296 + lo;
    hi = floor (hi / 10);
    s = [char("0" + mod(rest, 10)), s];
    lo = floor (rest / 10);
  until (hi == 0 && lo == 0)
endfunction
