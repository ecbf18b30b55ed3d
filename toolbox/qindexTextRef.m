%QINDEXTEXTREF  Ordinals of query texts among key texts, keys held by reference.
%   ORDINALS = QINDEXTEXTREF(KEYS, QUERIES) returns, for every element of
%   QUERIES, the ordinal of the equal text in KEYS, or NaN when no key equals
%   it. A hash table of the keys is built afresh in every call, so a call
%   costs time in proportion to the number of keys and queries. Keys are held
%   by reference, so texts of any length count whole.
%
%   Inputs
%     KEYS     cell array of texts (char arrays), any shape, possibly empty.
%     QUERIES  cell array of texts, any shape, possibly empty.
%   Elements are read in column-major order. Texts are equal when their bytes
%   are equal: case, spaces and every other byte count, and the empty text is
%   a key like any other.
%
%   Output
%     ORDINALS  double column, one row per query: the ordinal of the equal
%               key, or NaN. An ordinal counts accepted keys, 1-based: a
%               repeated key keeps the ordinal of its first occurrence, and an
%               element without text (an unset cell, or one that holds no char
%               array) takes none. A query element without text is NaN.
%
%   Console lines, one per event: duplicates first in key order, then misses
%   in query order
%     Warn: duplicate key TEXT    for every repeated key
%     Warn: key TEXT not found    for every query text that is not a key
%   A query element without text prints nothing.
%
%   Errors (identifiers)
%     qindexTextRef:notEnoughInputs  fewer than two inputs
%     qindexTextRef:tooManyInputs    more than two inputs
%     qindexTextRef:tooManyOutputs   more than one output requested
%     qindexTextRef:keysNotCell      keys are not a cell array
%     qindexTextRef:queriesNotCell   queries are not a cell array
%     qindexTextRef:tooManyKeys      2^32 or more key elements
%     qindexTextRef:outOfMemory      the host's allocator gave the key table
%                                    no memory
%
%   Example
%     ordinals = qindexTextRef({'apple', 'pear', 'apple', 'fig'}, {'fig', 'apple', 'kiwi'})
%     % Warn: duplicate key apple
%     % Warn: key kiwi not found
%     % ordinals = [3; 1; NaN]
%
%   See also QINDEXTEXT, QINDEXNUM, ISMEMBER.

%!test
%! [out, r] = evalc ('qindexTextRef ({''apple'', ''pear'', ''apple'', ''fig''}, {''fig'', ''apple'', ''kiwi''})');
%! assert (r, [3; 1; NaN]);
%! assert (out, sprintf ('Warn: duplicate key apple\nWarn: key kiwi not found\n'));

%!test
%! % Elements without text take no ordinal and print nothing; case counts.
%! keys = {'a', [], 'b', 7, 'A'};
%! [out, r] = evalc ('qindexTextRef (keys, {''b'', 3, ''A'', ''a''})');
%! assert (r, [2; NaN; 3; 1]);
%! assert (out, '');

%!test
%! % Long keys count whole: a shared 20-character start does not make them equal.
%! long = repmat ('x', 1, 20);
%! [out, r] = evalc ('qindexTextRef ({[long ''1''], [long ''2'']}, {[long ''2''], long})');
%! assert (r, [2; NaN]);
%! assert (out, sprintf ('Warn: key %s not found\n', long));

%!error id=qindexTextRef:notEnoughInputs qindexTextRef ({'a'})
%!error id=qindexTextRef:tooManyOutputs [a, b] = qindexTextRef ({'a'}, {'a'})
%!error id=qindexTextRef:keysNotCell qindexTextRef ('a', {'a'})
%!error id=qindexTextRef:queriesNotCell qindexTextRef ({'a'}, 'a')
