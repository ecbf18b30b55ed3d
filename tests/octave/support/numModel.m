## [outputs, console] = numModel (keys, queries)
## The integer lookup told plainly: words compared as bit patterns, whatever
## the class (int64, uint64 or double), a key word 0 skipped, ordinals by
## first occurrence among the other keys, a duplicate line per repeated key
## in key order, and misses silent. outputs is {answers}. The lines write a
## key signed when the keys are int64 (printf writes every int64 exactly),
## as the value a user reads when they are double (doubleText), and
## unsigned otherwise, by wordText.
function [outputs, console] = numModel (keys, queries)
  kw = typecast (keys(:), "uint64");
  kw = kw(kw != 0);
  [~, first] = unique (kw, "first");
  first = sort (first(:));
  repeated = true (size (kw));
  repeated(first) = false;
  [found, at] = ismember (typecast (queries(:), "uint64"), kw(first));
  answers = NaN (numel (queries), 1);
  answers(found) = at(found);
  outputs = {answers};

  console = "";
  if (! any (repeated))
    return;
  elseif (isa (keys, "int64"))
    console = sprintf ("Warn: duplicate key %d\n", typecast (kw(repeated), "int64"));
  elseif (isa (keys, "double"))
    for w = kw(repeated)'
      console = [console, "Warn: duplicate key ", doubleText(typecast (w, "double")), "\n"];
    endfor
  else
    for w = kw(repeated)'
      console = [console, "Warn: duplicate key ", wordText(w), "\n"];
    endfor
  endif
endfunction
