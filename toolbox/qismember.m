%QISMEMBER  Drop-in ismember for numbers, logicals, chars, texts and rows: MATLAB's answers, many times faster.
%   TF = QISMEMBER(A, S) tells for every element of A whether S holds an
%   equal element, in time proportional to numel(A) + numel(S).
%   [TF, LOC] = QISMEMBER(A, S) also returns where: the lowest index in S of
%   an equal element, 0 where there is none, as MATLAB's ismember does.
%   [TF, LOC] = QISMEMBER(A, S, 'rows') compares whole rows of two matrices
%   with as many columns: one answer per row of A. The option may be written
%   in any letter case.
%
%   Inputs
%     A, S  of one class among double, single, int8, uint8, int16, uint16,
%           int32, uint32, int64, uint64, logical and char, of any shapes,
%           compared element by element; or an integer class against double,
%           compared by exact value (a double that is not integral, or lies
%           outside the integer class's range, equals nothing); or cell
%           arrays of texts (in MATLAB string arrays too) on both sides, or
%           a char row against such texts as one text (and a cell array of
%           texts against a char row as one key).
%           Numbers are equal by value: -0 equals 0, NaN equals nothing (not
%           even NaN). Texts are equal when every character is equal, the
%           length included; letter case counts.
%     'rows'  A and S numeric, logical or char matrices with as many
%           columns; rows are equal when every element is, by the rules
%           above, so a row holding NaN is never a member. A row of an empty
%           matrix is never a member.
%
%   Outputs
%     TF   logical, the size of A (with 'rows' one row per row of A, and
%          one element for a char row against texts): true where S holds
%          an equal element (row).
%     LOC  double, the same size: the lowest linear index (row, with
%          'rows') in S of an equal element, 0 where TF is false.
%
%   Where it differs from GNU Octave's ismember
%     Octave's ismember gives the highest index among repeated elements of
%     S, and compares a number with a char or a logical; QISMEMBER gives the
%     lowest, as MATLAB does, and takes only the pairings above (a logical,
%     char or single array against double is an error: convert one side).
%     MATLAB's ismember also takes numbers against chars and single against
%     double; convert one side for QISMEMBER.
%
%   Threads
%     Calls of at least 32,768 elements of S or of A run on as many
%     threads as OMP_NUM_THREADS says (in MATLAB at most maxNumCompThreads),
%     else one per processor, with the same answers as on one.
%
%   Ctrl-C
%     Ctrl-C stops a call of the .oct build, the one Octave loads from the
%     toolbox folder, within a few milliseconds, on one thread or many: no
%     output is assigned, and Octave reports the interrupt as it does for its
%     own functions. A .mex build (MATLAB, or Octave with the .mex alone) has
%     no interrupt check and runs the call to its end.
%
%   Console lines
%     none: QISMEMBER prints nothing.
%
%   Errors (identifiers). Each message says what the call received and what
%   to do, e.g. "a is a 1x3 single array and s is a 1x2 double array, which
%   qismember does not compare. It compares one class with itself, or an
%   integer class with double; convert one side, as double(a)."
%     qismember:notEnoughInputs   fewer than two inputs
%     qismember:tooManyInputs     more than three inputs
%     qismember:tooManyOutputs    more than two outputs requested
%     qismember:badOption         a third input other than 'rows'
%     qismember:unsupportedClass  an input of another class (a struct, a
%                                 function handle, an object)
%     qismember:sparseOrComplex   a sparse or complex input
%     qismember:classMismatch     a pairing of classes not compared (see
%                                 Inputs); the message names the conversion
%     qismember:cellNotTexts      a cell array holding an element that is
%                                 not a text
%     qismember:rowsOfTexts       'rows' with texts
%     qismember:rowsNotMatrix     'rows' with an array of more than two
%                                 dimensions
%     qismember:columnsDiffer     'rows' with nonempty matrices of unequal
%                                 column counts
%     qismember:tooManyElements   2^32 or more elements (rows) on one side
%     qismember:outOfMemory       the call cannot get memory
%     qismember:noPlugin          no plug-in built for this host in this
%                                 folder (run qindex_build there)
%
%   Example
%     [tf, loc] = qismember([5 2 9 2 -0], [2 7 0 2 5])
%     % tf  = [1 1 0 1 1]   (logical)
%     % loc = [5 1 0 1 3]   (the first 2 in S, at index 1; -0 equals 0)
%     [tf, loc] = qismember([1 2; 3 4; 1 2], [3 4; 1 2; 3 4], 'rows')
%     % tf = [1; 1; 1],  loc = [2; 1; 2]
%     [tf, loc] = qismember({'fig', 'kiwi'}, {'apple', 'fig', 'fig'})
%     % tf = [1 0],  loc = [2 0]
%
%   See also ISMEMBER, QINDEXNUM, QINDEXTEXTREF.

function varargout = qismember(varargin) %#ok<STOUT,INUSD>
% Runs only where no compiled qismember stands beside this file.
qindexNoPlugin('qismember');

%!test
%! [tf, loc] = qismember ([5 2 9 2 -0], [2 7 0 2 5]);
%! assert (tf, logical ([1 1 0 1 1]));
%! assert (loc, [5 1 0 1 3]);

%!test
%! [out, tf, loc] = evalc ("qismember ([1 2; 3 4; 1 2], [3 4; 1 2; 3 4], 'rows')");
%! assert (out, "");
%! assert (tf, true (3, 1));
%! assert (loc, [2; 1; 2]);

%!test
%! [tf, loc] = qismember ({'fig', 'kiwi'}, {'apple', 'fig', 'fig'});
%! assert (tf, logical ([1 0]));
%! assert (loc, [2 0]);

%!test
%! % NaN equals nothing; an integer class against double by exact value.
%! [tf, loc] = qismember ([NaN 1], [NaN 1]);
%! assert ({tf, loc}, {logical([0 1]), [0 2]});
%! [tf, loc] = qismember (int8 ([1 2 127]), [2.5 127 1 128]);
%! assert ({tf, loc}, {logical([1 0 1]), [3 0 2]});

%!error id=qismember:notEnoughInputs qismember (1)
%!error id=qismember:badOption qismember (1, 2, 'stable')
%!error id=qismember:classMismatch qismember (single (1), 1)
%!error id=qismember:columnsDiffer qismember ([1 2], [1 2 3], 'rows')
