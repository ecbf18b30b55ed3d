% qindex  Hash-table lookups and grouping for large arrays, as MEX plug-ins.
% Version 0.1.0
%
% Drop-in set functions of MATLAB's
%   qismember     - Drop-in ismember for numbers, logicals, chars, texts and rows: MATLAB's answers, many times faster.
%
% Lookup of texts
%   qindexText    - Faster ismember for texts of at most 15 bytes: ordinals and positions of queries.
%   qindexTextRef - Faster ismember for texts of any length: ordinals and positions of queries.
%
% Lookup of 64-bit integers
%   qindexNum     - Faster ismember for int64/uint64 keys: ordinals and positions of queries.
%
% Grouping of 64-bit integers
%   qgroupNum     - Faster unique and grouping of int64/uint64 values: groups numbered by first appearance.
%
% Distinct values of every class
%   qunique       - Faster unique for every class: distinct values, rows or texts, sorted or stable.
%
% Which function to pick
%   ismember on double, single, integer, logical or char arrays, on texts,
%     or by rows (joins on two or more columns): qismember, with the
%     built-in's answers (the lowest index, as MATLAB gives it); an int32
%     or int64 array may be looked up with double values as they are.
%   Text keys of any length: qindexTextRef, which holds each key by
%     reference in a 24-byte entry and takes the least memory.
%   Text keys of at most 15 bytes that most queries hit: qindexText, faster
%     there since it copies each key into a 16-byte field of a 40-byte entry,
%     but it takes more memory. Both take cell arrays of texts, and in MATLAB
%     string arrays too.
%   int64 or uint64 IDs: qindexNum. Give keys and queries one class: a double
%     query never equals an int64 key.
%   unique- or accumarray-style grouping of int64 or uint64 values:
%     qgroupNum, with every group's value, first position, size and members.
%   unique on double, int32, logical, char, texts or rows, with MATLAB's
%     outputs [c, ia, ic]: qunique, a drop-in unique, sorted or 'stable'.
%
% Ordinals and positions
%   The lookups answer each query with an ordinal, which counts the distinct
%   keys, and, as a second output, a position, which indexes the keys; both
%   are NaN for a miss. To index the keys, use the positions. A third input
%   'quiet' silences the console lines.
%
% Threads
%   Calls of at least 65,536 keys, queries or values (32,768 for qindexNum
%   and qismember, 262,144 for qunique and for qgroupNum over many distinct
%   values; a text lookup asked for positions stays on one) run on as many
%   threads as OMP_NUM_THREADS says, else one per processor, with the same
%   answers and console lines as on one.
