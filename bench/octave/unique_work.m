## [a, options, kind, mix] = unique_work (n, k)
## Run k of the qunique benchmarks at size n (runs = unique_work (n) gives
## how many there are): double and int32 values with N/1000, N/10 and N
## distinct, sorted and 'stable', then texts and N x 2 rows with N/10
## distinct, sorted. a is the input (unique_data), options qunique's
## options after it (the order last), kind the table's name of the values
## and mix its name of the run.
function [a, options, kind, mix] = unique_work (n, k)
  runs = {"double", "sorted", n / 1000; "double", "sorted", n / 10; "double", "sorted", n;
          "double", "stable", n / 1000; "double", "stable", n / 10; "double", "stable", n;
          "int32", "sorted", n / 1000; "int32", "sorted", n / 10; "int32", "sorted", n;
          "int32", "stable", n / 1000; "int32", "stable", n / 10; "int32", "stable", n;
          "texts", "sorted", n / 10; "rows", "sorted", n / 10};
  if (nargin < 2)
    a = rows (runs);
    return;
  endif
  [kind, order, d] = runs{k, :};
  a = unique_data (kind, n, d);
  options = {order};
  if (strcmp (kind, "rows"))
    options = {"rows", order};
  endif
  mix = sprintf ("%s, distinct N", order);
  if (d < n)
    mix = sprintf ("%s, distinct N/%d", order, n / d);
  endif
endfunction
