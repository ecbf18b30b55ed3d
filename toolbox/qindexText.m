%QINDEXTEXT  Ordinals of query texts among key texts, keys in 16-byte fields.
%   ORDINALS = QINDEXTEXT(KEYS, QUERIES) answers the calls of QINDEXTEXTREF
%   alike, with the same ordinals, console lines and rules for elements
%   without text: for every element of QUERIES, the ordinal of the equal text
%   in KEYS, or NaN. It holds its keys differently: each accepted key is
%   copied into a 16-byte field of its own table entry.
%
%   Inputs
%     KEYS     cell array of texts (char arrays), any shape, possibly empty;
%              at most 2^31 - 1 elements.
%     QUERIES  cell array of texts, any shape, possibly empty.
%   Elements are read in column-major order. Texts are equal when their bytes
%   are equal: case, spaces and every other byte count.
%
%   Output
%     ORDINALS  double column, one row per query: the ordinal of the equal
%               key, or NaN. An ordinal counts accepted keys, 1-based: a
%               repeated key keeps the ordinal of its first occurrence, and an
%               element without text (an unset cell, or one that holds no char
%               array) takes none. A query element without text is NaN.
%
%   The 15-byte rule: a key of at most 15 bytes (bytes, not characters: a
%   non-ASCII character takes two or more) is held whole in its field. A
%   longer key leaves only its first 16 bytes there and is indexed by its
%   whole text instead, so every key counts whole, whatever its length.
%
%   Console lines, one per event: duplicates first in key order, then misses
%   in query order
%     Warn: duplicate key TEXT    for every repeated key
%     Warn: key TEXT not found    for every query text that is not a key
%   A query element without text prints nothing.
%
%   Errors (identifiers)
%     qindexText:notEnoughInputs  fewer than two inputs
%     qindexText:tooManyInputs    more than two inputs
%     qindexText:tooManyOutputs   more than one output requested
%     qindexText:keysNotCell      keys are not a cell array
%     qindexText:queriesNotCell   queries are not a cell array
%     qindexText:tooManyKeys      2^31 or more key elements
%     qindexText:outOfMemory      the key table cannot get memory
%
%   Example
%     ordinals = qindexText({'a', 'b', 'a', 'c'}, {'c', 'a', 'x'})
%     % Warn: duplicate key a
%     % Warn: key x not found
%     % ordinals = [3; 1; NaN]
%
%   See also QINDEXTEXTREF, QINDEXNUM, ISMEMBER.

%!test
%! [out, r] = evalc ('qindexText ({''a'', ''b'', ''a'', ''c''}, {''c'', ''a'', ''x''})');
%! assert (r, [3; 1; NaN]);
%! assert (out, sprintf ('Warn: duplicate key a\nWarn: key x not found\n'));

%!test
%! % Keys on both sides of the 16-byte field: 15 bytes, 16 bytes, and two
%! % 17-byte keys sharing their first 16 bytes.
%! k15 = repmat ('a', 1, 15);
%! k16 = repmat ('b', 1, 16);
%! [out, r] = evalc ('qindexText ({k15, k16, [k16 ''1''], [k16 ''2'']}, {[k16 ''2''], k16, k15, [k16 ''1''], k16(1:15)})');
%! assert (r, [4; 2; 1; 3; NaN]);
%! assert (out, sprintf ('Warn: key %s not found\n', k16(1:15)));

%!test
%! % A repeated long key is a duplicate only when the whole text repeats.
%! long = repmat ('z', 1, 24);
%! [out, r] = evalc ('qindexText ({long, [long ''!''], long}, {long})');
%! assert (r, 1);
%! assert (out, sprintf ('Warn: duplicate key %s\n', long));

%!error id=qindexText:notEnoughInputs qindexText ()
%!error id=qindexText:tooManyInputs qindexText ({'a'}, {'a'}, {'a'})
%!error id=qindexText:keysNotCell qindexText (int64 (1), {'a'})
%!error id=qindexText:queriesNotCell qindexText ({'a'}, "a")
