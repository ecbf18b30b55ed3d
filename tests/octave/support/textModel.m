## [outputs, console] = textModel (keys, queries)
## Either text lookup told plainly: ordinals by first occurrence, a duplicate
## line per repeated key in key order, then a not-found line per query text
## that is not a key, in query order. outputs is {answers}, the one output
## of the call.
function [outputs, console] = textModel (keys, queries)
  [keyTexts, keyHas] = elementTexts (keys);
  [queryTexts, queryHas] = elementTexts (queries);
  present = keyTexts(keyHas);
  [~, first] = unique (present, "first");
  first = sort (first(:));
  held = present(first);
  repeated = true (size (present));
  repeated(first) = false;
  [found, at] = ismember (queryTexts, held);
  found &= queryHas;
  answers = NaN (numel (queries), 1);
  answers(found) = at(found);
  outputs = {answers};
  console = [lines("Warn: duplicate key %s\n", present(repeated)), ...
             lines("Warn: key %s not found\n", queryTexts(queryHas & ! found))];
endfunction

## The text of every element of the cell c, as a column of rows, and which
## elements have one. The text is what the plug-ins read: all of a char
## array's characters in column-major order, zero bytes too. An element
## that holds no char array has no text (its place holds ""): it takes no
## ordinal and prints nothing. Builtins do the work on the whole cell: a soak
## asks for this model tens of thousands of times.
function [t, has] = elementTexts (c)
  t = c(:);
  has = cellfun ("isclass", t, "char");
  t(! has) = {""};
  for i = find (has & cellfun ("size", t, 1) != 1)'
    t{i} = reshape (t{i}, 1, numel (t{i}));
  endfor
endfunction

## One line per text, each written by format, or "" for no texts. A line
## shows a text up to its first zero byte.
function s = lines (format, texts)
  s = "";
  if (! isempty (texts))
    zeroAt = strfind (texts, char (0));
    for i = find (! cellfun ("isempty", zeroAt))(:)'
      texts{i} = texts{i}(1:zeroAt{i}(1) - 1);
    endfor
    s = sprintf (format, texts{:});
  endif
endfunction
