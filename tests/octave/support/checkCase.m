## checkCase (name, what, got, expected)
## Fails, naming the case and what of it differs, unless got and expected
## have the same class, size and values (NaN equal to NaN).
function checkCase (name, what, got, expected)
  if (! strcmp (class (got), class (expected)) || ! isequal (size (got), size (expected))
      || ! isequaln (got, expected))
    error ("checkCase:differs", "case %s: %s is\n%s\nnot\n%s", name, what, disp (got), disp (expected));
  endif
endfunction
