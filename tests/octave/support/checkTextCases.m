## checkTextCases (name, table)
## Every case of the text lookup case table (textcases.txt or
## textwidthcases.txt of tests/cases, which the C++ tests answer too) through
## the text lookup named: its answers and console lines.
function checkTextCases (name, table)
  for c = readCases (table)
    c = c{1};
    q = c.queries;
    if (isfield (c, "rows"))
      q = reshape (q, c.rows, []);
    endif
    [out, r] = evalc ("feval (name, c.keys, q)");
    checkCase (c.name, "the answer", r, c.answers);
    checkCase (c.name, "the console", out, c.console);
  endfor
endfunction
