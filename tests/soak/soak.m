## Soak of the plug-ins in one GNU Octave session:
##   octave-cli --no-history -q soak.m TOOLBOXDIR [CALLS [TOLERANCE_KB]]
##   ... soak.m TOOLBOXDIR CALLS TOLERANCE_KB qindexNum,qgroupNum
## CALLS calls of each function (default 10000; by default every function of
## functions.txt) on mixed random inputs, one in ten of them outside the form
## or over capacity, every answer and console line checked against the plain
## models of tests/octave/support, which this adds to the path. The session's
## resident size (VmRSS) is read after a warm-up of CALLS/10 calls of the
## function and again after its CALLS calls; it may grow by at most
## TOLERANCE_KB (default 512 kB), the slack Octave's own heap needs, while a
## plug-in that kept 64 bytes per call would pass it. Exits with status 1 on
## any wrong answer or growth.

1;

## Random int64 words: many zeros and repeats, some near -1.
function w = randomWords (n)
  w = int64 (randi ([0 40], 1, n));
  w(rand (1, n) < 0.2) = 0;
  w(rand (1, n) < 0.1) = -randi (3);
endfunction

## One call of a text lookup f, outside the form when bad; returns 1 when
## it went wrong.
function wrong = textCall (f, bad)
  keys = randomTexts ([1, floor(61 * rand ())], 40);
  queries = randomTexts ([1, floor(61 * rand ())], 40);
  try
    if (bad)
      f (keys, "not a cell");
      wrong = 1;
    else
      [console, answers] = evalc ("f (keys, queries)");
      [want, wantConsole] = textModel (keys, queries);
      wrong = ! (isequaln ({answers}, want) && strcmp (console, wantConsole));
    endif
  catch err
    wrong = ! (bad && strcmp (err.identifier, [func2str(f), ":queriesNotCell"]));
  end_try_catch
endfunction

function wrong = numCall (bad)
  keys = randomWords (floor (81 * rand ()));
  queries = randomWords (floor (81 * rand ()));
  try
    if (bad)
      qindexNum (keys, int32 (queries));
      wrong = 1;
    else
      [console, answers] = evalc ("qindexNum (keys, queries)");
      [want, wantConsole] = numModel (keys, queries);
      wrong = ! (isequaln ({answers}, want) && strcmp (console, wantConsole));
    endif
  catch err
    wrong = ! (bad && strcmp (err.identifier, "qindexNum:queriesNotInt64"));
  end_try_catch
endfunction

## Over capacity when bad.
function wrong = groupCall (bad)
  values = randomWords (1 + floor (80 * rand ()));
  groups = numel (unique (values));
  capacity = groups + floor (3 * rand ()) * ! bad - bad;
  try
    out = cell (1, 5);
    console = evalc ("[out{:}] = qgroupNum (values, capacity);");
    [want, wantConsole] = groupModel (values, capacity);
    wrong = bad || ! (isequal (out, want) && strcmp (console, wantConsole));
  catch err
    wrong = ! (bad && strcmp (err.identifier, "qgroupNum:capacityTooSmall"));
  end_try_catch
endfunction

## qismember on small random values of a random class, by elements or by
## rows, or on texts; a class mismatch when bad.
function wrong = memberCall (bad)
  classes = {"double", "single", "int8", "uint16", "int32", "int64", "uint64", "logical", "char"};
  klass = classes{randi (numel (classes))};
  cols = randi (3);
  a = cast (randi ([-9 9], floor (20 * rand ()), cols), klass);
  s = cast (randi ([-9 9], floor (40 * rand ()), cols), klass);
  if (rand () < 0.2)
    texts = @(n) arrayfun (@(k) sprintf ("t%d", k), randi (15, 1, n), "UniformOutput", false);
    a = texts (floor (21 * rand ()));
    s = texts (floor (41 * rand ()));
  endif
  args = {};
  if (! iscell (a) && rand () < 0.5)
    args = {"rows"};
  endif
  try
    if (bad)
      qismember (single (1), int8 (1));
      wrong = 1;
    else
      [console, tf, loc] = evalc ("qismember (a, s, args{:})");
      [wtf, wloc] = memberModel (a, s, args{:});
      wrong = ! (isequal ({tf, loc}, {logical(wtf), wloc}) && isempty (console));
    endif
  catch err
    wrong = ! (bad && strcmp (err.identifier, "qismember:classMismatch"));
  end_try_catch
endfunction

## A call of qunique on random doubles with NaN and -0 (or their rows, or
## short texts), sorted or stable, against uniqueModel; a cell holding a
## number when bad.
function wrong = uniqueCall (bad)
  kind = randi (3);
  x = randi ([-5 5], 1, floor (61 * rand ())) / 2;
  x(rand (size (x)) < 0.1) = NaN;
  x(x == 0 & rand (size (x)) < 0.5) = -0;
  options = {{}, {"stable"}}{randi (2)};
  byrows = kind == 2;
  if (byrows)
    x = reshape (x(1:2 * floor (numel (x) / 2)), [], 2);
    options{end + 1} = "rows";
  elseif (kind == 3)
    ## Texts of 0 to 3 letters, many repeats.
    x = arrayfun (@(v) char (97 + mod (v, 3) * ones (1, mod (v, 4))), randi (20, 1, numel (x)), ...
                  "UniformOutput", false);
  endif
  try
    if (bad)
      qunique ({"a", 1});
      wrong = 1;
    else
      out = cell (1, 3);
      console = evalc ("[out{:}] = qunique (x, options{:});");
      want = cell (1, 3);
      [want{:}] = uniqueModel (x, any (strcmp (options, "stable")), byrows);
      wrong = ! (isequaln (out, want) && strcmp (console, ""));
    endif
  catch err
    wrong = ! (bad && strcmp (err.identifier, "qunique:cellNotTexts"));
  end_try_catch
endfunction

## The k-th call of a function by name, every tenth one bad.
function wrong = soakCall (name, k)
  bad = mod (k, 10) == 0;
  switch (name)
    case {"qindexTextRef", "qindexText"}
      wrong = textCall (str2func (name), bad);
    case "qindexNum"
      wrong = numCall (bad);
    case "qgroupNum"
      wrong = groupCall (bad);
    case "qismember"
      wrong = memberCall (bad);
    case "qunique"
      wrong = uniqueCall (bad);
    otherwise
      error ("soak:noCall", "the soak has no calls of %s", name);
  endswitch
endfunction

args = argv ();
addpath (args{1});
addpath (fullfile (fileparts (mfilename ("fullpath")), "..", "octave", "support"));
calls = 10000;
if (numel (args) > 1)
  calls = str2double (args{2});
endif
toleranceKb = 512;
if (numel (args) > 2)
  toleranceKb = str2double (args{3});
endif
names = qindexFunctions ();
if (numel (args) > 3)
  names = strsplit (args{4}, ",");
endif
rand ("seed", 42);

## Every function alone, after its own warm-up, so that a growth is laid at
## the door of the function that made it; then the session as a whole.
failed = false;
start = residentKb ();
for n = 1:numel (names)
  wrong = 0;
  for k = 1:ceil (calls / 10)
    wrong += soakCall (names{n}, k);
  endfor
  before = residentKb ();
  for k = 1:calls
    wrong += soakCall (names{n}, k);
  endfor
  after = residentKb ();
  printf ("soak: %s: %d calls, %d wrong, VmRSS %d kB before, %d kB after (%+d kB)\n",
          names{n}, calls, wrong, before, after, after - before);
  failed = failed || wrong != 0 || after - before > toleranceKb;
endfor
finish = residentKb ();
printf ("soak: session: %d calls of each of %d functions, VmRSS %d kB after the first warm-up, %d kB at the end, tolerance %d kB per function\n",
        calls, numel (names), start, finish, toleranceKb);
exit (failed);
