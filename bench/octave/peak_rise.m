## rise = peak_rise (fn, nout, ...)
## The rise of this process's peak resident size over one call of fn with
## nout outputs, in MiB, the outputs included: the peak (VmHWM) is reset to
## the resident size first, through /proc/self/clear_refs. NaN where the
## system cannot reset it.
function rise = peak_rise (fn, nout, varargin)
  fid = fopen ("/proc/self/clear_refs", "w");
  if (fid < 0)
    rise = NaN;
    return;
  endif
  fprintf (fid, "5");
  fclose (fid);
  before = residentKb ();
  out = cell (1, nout);
  [out{:}] = fn (varargin{:});
  [~, peak] = residentKb ();
  rise = (peak - before) / 1024;
endfunction
