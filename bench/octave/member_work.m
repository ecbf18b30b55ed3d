## [work, args] = member_work (n, hits, klass, cols)
## One qismember work of the benchmarks: its name in the tables and the
## arguments of the call, from member_data (text_data for "texts"), with
## "rows" where cols is above 0.
function [work, args] = member_work (n, hits, klass, cols)
  if (strcmp (klass, "texts"))
    [s, a] = text_data (n, hits);
    work = "`qismember` texts";
    args = {a, s};
    return;
  endif
  [s, a] = member_data (n, hits, klass, cols);
  work = ["`qismember` " klass];
  args = {a, s};
  if (cols > 0)
    work = sprintf ("`qismember` rows Nx%d", cols);
    args = {a, s, "rows"};
  endif
endfunction
