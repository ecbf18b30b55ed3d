## [kb, peakKb] = residentKb ()
## This Octave process's resident size (VmRSS) and the peak of it so far
## (VmHWM), in kB.
function [kb, peakKb] = residentKb ()
  status = fileread ("/proc/self/status");
  kb = field (status, "VmRSS");
  peakKb = field (status, "VmHWM");
endfunction

function kb = field (status, name)
  kb = str2double (regexp (status, [name ':\s*(\d+)'], "tokens", "once"){1});
endfunction
