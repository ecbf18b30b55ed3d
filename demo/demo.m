% A short tour of qindex in GNU Octave:  octave-cli --no-history -q demo/demo.m TOOLBOXDIR
args = argv ();
if (! isempty (args))
  addpath (args{1});
endif

printf ("qindexTextRef: where each query text stands among the keys\n");
keys = {'apple', 'pear', 'apple', 'fig'};
queries = {'fig', 'apple', 'kiwi'};
printf ("keys = {'apple', 'pear', 'apple', 'fig'}, queries = {'fig', 'apple', 'kiwi'}\n");
answers = qindexTextRef (keys, queries)

printf ("qindexText: the same, each key copied into a 16-byte field\n");
answers = qindexText (keys, queries)

printf ("qindexNum: 64-bit integer keys; a key 0 takes no ordinal, misses are silent\n");
printf ("keys = int64 ([5 0 7 5 7 7]), queries = int64 ([7 0 5 9])\n");
answers = qindexNum (int64 ([5 0 7 5 7 7]), int64 ([7 0 5 9]))

printf ("qgroupNum: groups of equal values, numbered by first appearance\n");
printf ("values = int64 ([5 7 5 9 7 5]), capacity = 6\n");
[distinctValues, firstPositions, groupNumbers, groupCounts, groupedPositions] = ...
    qgroupNum (int64 ([5 7 5 9 7 5]), 6)
