% A short tour of qindex in GNU Octave:  octave-cli --no-history -q demo/demo.m TOOLBOXDIR
args = argv ();
if (! isempty (args))
  addpath (args{1});
endif

printf ("qindexTextRef: where each query stands among the keys\n");
keys = {'apple', 'pear', 'apple', 'fig'}
queries = {'fig', 'apple', 'kiwi'}
printf ("answers = qindexTextRef (keys, queries)\n");
answers = qindexTextRef (keys, queries)
