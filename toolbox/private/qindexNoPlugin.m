function qindexNoPlugin(name)
% qindexNoPlugin(NAME) raises NAME:noPlugin: what NAME's help file runs where
% no compiled NAME stands beside it (MATLAB and Octave call a plug-in of the
% same name in the same folder first). The message names the host, the
% platform and the toolbox folder, and what to run there.
hosts = {'MATLAB', 'GNU Octave'};
folder = fileparts(fileparts(mfilename('fullpath')));
error([name ':noPlugin'], ['%s has no compiled plug-in here for %s %s on %s (%s). Run ' ...
      'qindex_build in that folder to build it, or in GNU Octave install the qindex package.'], ...
      name, hosts{1 + (exist('OCTAVE_VERSION', 'builtin') > 0)}, version, computer, folder);
