## s = doubleText (x)
## A double written as a user reads it: the first of 15, 16 and 17
## significant digits that reads back to the same bits; the special values
## by name, a NaN other than the two plain ones with its word.
function s = doubleText (x)
  w = typecast (x, "uint64");
  if (isinf (x))
    s = "Inf";
    if (x < 0)
      s = "-Inf";
    endif
  elseif (isnan (x))
    if (w == uint64 (0x7FF8000000000000))
      s = "NaN";
    elseif (w == uint64 (0xFFF8000000000000))
      s = "-NaN";
    else
      s = sprintf ("NaN(0x%08x%08x)", double (bitshift (w, -32)), double (bitand (w, uint64 (4294967295))));
    endif
  else
    for digits = 15:17
      s = sprintf ("%.*g", digits, x);
      if (typecast (str2double (s), "uint64") == w)
        break;
      endif
    endfor
  endif
endfunction
