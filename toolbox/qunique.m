%QUNIQUE  Faster unique for every class: distinct values, rows or texts, sorted or stable.
%   C = QUNIQUE(A) returns the distinct values of A, sorted ascending, as
%   MATLAB's unique does, in time proportional to the element count (a hash
%   table finds the distinct values; only those are sorted).
%   C = QUNIQUE(A, 'sorted') is the same; C = QUNIQUE(A, 'stable') returns
%   them in order of first appearance.
%   C = QUNIQUE(A, 'rows') and QUNIQUE(A, 'rows', 'stable') return the
%   distinct rows of the matrix A, sorted by their first column, then their
%   second, and so on, or in order of first appearance.
%   [C, IA, IC] = QUNIQUE(...) also returns IA and IC with C = A(IA) and
%   A(:) = C(IC) (with 'rows': C = A(IA, :) and A = C(IC, :)).
%   The options may come in any order and letter case.
%
%   Inputs
%     A   an array of class double, single, int8 to uint64, logical or char,
%         a cell array of texts (char rows), or in MATLAB a string array; of
%         any shape, read in column-major order. With 'rows', a numeric,
%         logical or char matrix.
%
%   Outputs
%     C   the distinct values of A, of A's class (a cell array of texts
%         stays a cell array, a string array a string array). A row vector
%         A gives a row C, any other A a column; with 'rows', a matrix of
%         A's columns. An empty A gives an empty C of the same rule's shape
%         (0x1 for a 0x0 A, 1x0 for a 1x0 A, 0xN with 'rows').
%     IA  a double column: the first position in A of each element of C
%         (with 'rows', the first row).
%     IC  a double column, one row per element (row) of A: the element of C
%         that it equals. Given in both orders.
%
%   Rules
%     Numbers by value: -0 and 0 are one value. NaN equals nothing, itself
%     included: each NaN is an element of C of its own, after every number
%     when sorted, and in order of appearance among themselves; with 'rows',
%     a row holding NaN is a row of C of its own, and sorts as if NaN were
%     above every number (as sortrows places it).
%     Texts are equal when every character is equal, lengths included, and
%     sort by their character codes: in UTF-8, which is the order of
%     Unicode code points. MATLAB's sort orders texts by UTF-16 code
%     units, which differs only between characters above U+FFFF and those
%     from U+E000 to U+FFFF.
%     A char array is a set of characters, as in unique('hello'); a cell
%     array of texts or a string array is a set of texts. An element of a
%     cell that is a char array of more than one row is taken as the text
%     of its characters in column-major order, where MATLAB's unique asks
%     for char rows.
%
%   Where GNU Octave's unique differs (QUNIQUE answers as MATLAB does, in
%   both hosts)
%     - Octave's unique returns the last occurrence in IA unless asked for
%       'first'; QUNIQUE returns the first.
%     - Octave 7's [C, IA, IC] = unique(A, 'stable') gives no IC; QUNIQUE
%       gives IC in both orders.
%     - Octave's unique keeps one NaN of many; QUNIQUE keeps each NaN.
%     - Octave's unique([]) is 0x0; QUNIQUE's is 0x1, as MATLAB's.
%
%   Console lines
%     none: QUNIQUE prints nothing.
%
%   Threads
%     Arrays of numbers of at least 262,144 elements run on as many threads
%     as OMP_NUM_THREADS says, else one per processor (in MATLAB no more
%     than maxNumCompThreads), with the same answers as on one; below that
%     one thread is faster. With 'rows', from 262,144 elements (rows times
%     columns), unless a sample shows few distinct rows; texts from 262,144
%     of them.
%
%   Ctrl-C stops a call of the .oct build, the one Octave loads from the
%   toolbox folder, within a few milliseconds, on one thread or many: no
%   output is assigned, and Octave reports the interrupt as it does for its
%   own functions. A .mex build (MATLAB, or Octave with the .mex alone) has
%   no interrupt check and runs the call to its end.
%
%   Errors (identifiers). Each message says what the call received and what
%   to do.
%     qunique:notEnoughInputs     no input
%     qunique:tooManyInputs       more than three inputs
%     qunique:tooManyOutputs      more than three outputs requested
%     qunique:badOption           an option that is not 'sorted', 'stable'
%                                 or 'rows', or not a text
%     qunique:unsupportedClass    A is not a full real numeric, logical or
%                                 char array, cell array of texts or string
%                                 array (a struct, a sparse or complex
%                                 array, say)
%     qunique:conflictingOptions  both 'sorted' and 'stable'
%     qunique:rowsNotMatrix       'rows' with an array of more than two
%                                 dimensions, a cell array or a string array
%     qunique:cellNotTexts        a cell array with an element that is not
%                                 a text
%     qunique:tooManyElements     an array of 2^32 elements or more
%     qunique:outOfMemory         the call cannot get the memory it needs
%     qunique:noPlugin            no plug-in built for this host in this
%                                 folder (run qindex_build there)
%
%   Example
%     [c, ia, ic] = qunique([9 2 9 5])
%     % c = [2 5 9], ia = [2; 4; 1], ic = [3; 1; 3; 2]
%     c = qunique([9 2 9 5], 'stable')       % [9 2 5]
%     c = qunique([5 5 NaN NaN])             % [5 NaN NaN]
%     c = qunique([1 2; 1 1; 1 2], 'rows')   % [1 1; 1 2]
%     c = qunique({'b', 'a', 'b'})           % {'a', 'b'}
%
%   See also UNIQUE, QISMEMBER, QGROUPNUM.

function varargout = qunique(varargin) %#ok<STOUT,INUSD>
% Runs only where no compiled qunique stands beside this file.
qindexNoPlugin('qunique');

%!test
%! [out, c, ia, ic] = evalc ('qunique ([9 2 9 5])');
%! assert (out, '');
%! assert (c, [2 5 9]);
%! assert (ia, [2; 4; 1]);
%! assert (ic, [3; 1; 3; 2]);

%!test
%! [c, ia, ic] = qunique ([9 2 9 5], 'STABLE');
%! assert ({c, ia, ic}, {[9 2 5], [1; 2; 4], [1; 2; 1; 3]});

%!test
%! % Each NaN its own value, after the numbers; -0 is 0.
%! [c, ia, ic] = qunique ([NaN -0 0 NaN 1]');
%! assert (c, [0; 1; NaN; NaN]);
%! assert (ia, [2; 5; 1; 4]);
%! assert (ic, [3; 1; 1; 4; 2]);

%!test
%! [c, ia, ic] = qunique ([1 2; 1 1; 1 2], 'stable', 'rows');
%! assert ({c, ia, ic}, {[1 2; 1 1], [1; 2], [1; 2; 1]});

%!test
%! [c, ia] = qunique ({'b', 'a', 'b'});
%! assert (c, {'a', 'b'});
%! assert (ia, [2; 1]);

%!test
%! assert (class (qunique (int8 ([3 -3 3]))), 'int8');
%! assert (qunique ('hello'), 'ehlo');
%! assert (size (qunique ([])), [0 1]);
%! assert (size (qunique (zeros (1, 0))), [1 0]);

%!error id=qunique:notEnoughInputs qunique ()
%!error id=qunique:badOption qunique ([1 2], 'last')
%!error id=qunique:conflictingOptions qunique ([1 2], 'sorted', 'stable')
%!error id=qunique:rowsNotMatrix qunique (ones (2, 2, 2), 'rows')
%!error id=qunique:cellNotTexts qunique ({'a', 1})
%!error id=qunique:unsupportedClass qunique (struct ('a', 1))
