## Soak of the four plug-ins in one GNU Octave session:
##   octave-cli --no-history -q soak.m TOOLBOXDIR [CALLS [TOLERANCE_KB]]
##   ... soak.m TOOLBOXDIR CALLS TOLERANCE_KB qindexNum,qgroupNum
## CALLS calls of each function (default 10000, default all four) on mixed
## random inputs, one in ten of them outside the form or over capacity, every
## answer and console line checked against plain models. The session's
## resident size (VmRSS) is read after a warm-up of CALLS/10 calls of the
## function and again after its CALLS calls; it may grow by at most
## TOLERANCE_KB (default 512 kB), the slack Octave's own heap needs, while a
## plug-in that kept 64 bytes per call would pass it. Exits with status 1 on
## any wrong answer or growth.

1;

## The session's resident size in kB.
function kb = residentKb ()
  status = fileread ("/proc/self/status");
  kb = str2double (regexp (status, 'VmRSS:\s*(\d+)', "tokens", "once"){1});
endfunction

## Random texts from a small alphabet, with '%' signs, non-ASCII letters and
## lengths around the 16-byte field; one in twelve elements holds a number.
function c = randomTexts (n)
  pieces = {"a", "b", "%s", "é", "0123456789abcde", "%d%n"};
  lengths = floor (4 * rand (1, n));
  picks = 1 + floor (6 * rand (3, n));
  c = cell (1, n);
  for i = 1:n
    c{i} = [pieces{picks(1:lengths(i), i)}];
  endfor
  c(rand (1, n) < 1/12) = {1};
endfunction

## The text lookup told plainly: ordinals by first occurrence, duplicate
## lines in key order, then not-found lines in query order.
function [answers, console] = textModel (keys, queries)
  isText = cellfun (@ischar, keys);
  texts = keys(isText);
  [~, first] = unique (texts, "first");
  accepted = texts(sort (first));
  repeats = true (1, numel (texts));
  repeats(first) = false;
  console = "";
  if (any (repeats))
    console = sprintf ("Warn: duplicate key %s\n", texts(repeats){:});
  endif
  answers = NaN (numel (queries), 1);
  for r = 1:numel (queries)
    q = queries{r};
    if (! ischar (q))
      continue;
    endif
    k = find (strcmp (accepted, q), 1);
    if (isempty (k))
      console = [console, sprintf("Warn: key %s not found\n", q)];
    else
      answers(r) = k;
    endif
  endfor
endfunction

## Random int64 words: many zeros and repeats, some near -1.
function w = randomWords (n)
  w = int64 (randi ([0 40], 1, n));
  w(rand (1, n) < 0.2) = 0;
  w(rand (1, n) < 0.1) = -randi (3);
endfunction

function [answers, console] = numModel (keys, queries)
  nonzero = keys(keys != 0);
  [~, first] = unique (nonzero, "first");
  accepted = nonzero(sort (first));
  repeats = true (1, numel (nonzero));
  repeats(first) = false;
  console = "";
  if (any (repeats))
    console = sprintf ("Warn: duplicate key %d\n", nonzero(repeats));
  endif
  [found, at] = ismember (queries, accepted);
  answers = NaN (numel (queries), 1);
  answers(found) = at(found);
endfunction

## The five columns for a capacity of at least the groups.
function out = groupModel (values, capacity)
  [u, first, j] = unique (values(:), "first");
  [firsts, order] = sort (first);
  rank(order) = 1:numel (order);
  g = rank(j(:))(:);
  k = numel (u);
  out = {zeros(capacity, 1, "uint64"), zeros(capacity, 1, "uint64"), uint64(g), ...
         zeros(capacity, 1, "uint64"), []};
  out{1}(1:k) = typecast (u(order), "uint64");
  out{2}(1:k) = firsts;
  out{4}(1:k) = accumarray (g, 1, [k, 1]);
  [~, p] = sort (g);
  out{5} = uint64 (p(:));
endfunction

## One call of a text lookup f, outside the form when bad; returns 1 when
## it went wrong.
function wrong = textCall (f, bad)
  keys = randomTexts (floor (61 * rand ()));
  queries = randomTexts (floor (61 * rand ()));
  try
    if (bad)
      f (keys, "not a cell");
      wrong = 1;
    else
      [console, answers] = evalc ("f (keys, queries)");
      [wantAnswers, wantConsole] = textModel (keys, queries);
      wrong = ! (isequaln (answers, wantAnswers) && strcmp (console, wantConsole));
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
      [wantAnswers, wantConsole] = numModel (keys, queries);
      wrong = ! (isequaln (answers, wantAnswers) && strcmp (console, wantConsole));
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
    [out{:}] = qgroupNum (values, capacity);
    wrong = bad || ! isequal (out, groupModel (values, capacity));
  catch err
    wrong = ! (bad && strcmp (err.identifier, "qgroupNum:capacityTooSmall"));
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
  endswitch
endfunction

args = argv ();
addpath (args{1});
calls = 10000;
if (numel (args) > 1)
  calls = str2double (args{2});
endif
toleranceKb = 512;
if (numel (args) > 2)
  toleranceKb = str2double (args{3});
endif
names = {"qindexTextRef", "qindexText", "qindexNum", "qgroupNum"};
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
