function qindex_build(uthashDir)
%QINDEX_BUILD  Build the qindex plug-ins with this host's own mex command.
%   QINDEX_BUILD builds every function that functions.txt in the folder
%   above this one names, from the sources in that folder, and places each
%   binary beside its help file, in the folder that holds QINDEX_BUILD. Run
%   it once inside MATLAB (R2018a or later) or GNU Octave, then add this
%   folder to the path:
%
%     run('qindex/toolbox/qindex_build.m')    % or cd there and qindex_build
%     addpath('qindex/toolbox')
%
%   The build needs no library beside the host's own: uthash is not used by
%   the plug-ins' default key table. QINDEX_BUILD(UTHASHDIR) adds the folder
%   UTHASHDIR to the compiler's include path all the same.
%
%   MATLAB builds NAME.mexa64 on Linux, NAME.mexmaci64 on an Intel Mac,
%   NAME.mexmaca64 on an Apple silicon Mac and NAME.mexw64 on Windows, with
%   -R2017b, the 64-bit array interface, and the C++ compiler that
%   mex -setup C++ selected: Microsoft Visual C++, MinGW-w64, Xcode's clang
%   or g++, each asked for C++17 in its own way. GNU Octave builds NAME.mex.
%   A binary built for one host does not load in the other.
%
%   See also QINDEXTEXTREF, QINDEXTEXT, QINDEXNUM, QGROUPNUM, MEX.

here = fileparts(mfilename('fullpath'));
[root, folder, dot] = fileparts(here);
outdir = [folder dot];
includes = {'common'};
if nargin > 0
    includes{end + 1} = uthashDir;
end
inOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if ~inOctave
    cxx17 = compiler_flags(mex.getCompilerConfigurations('C++', 'Selected'));
end

% Relative names from the source folder keep spaces in its path away from
% the compiler's command line.
back = cd(root);
restoreFolder = onCleanup(@() cd(back));

plugins = qindex_plugins(root);
for k = 1:numel(plugins)
    name = plugins(k).name;
    defines = {['QINDEX_PLUGIN_' upper(name)], ['QINDEX_FUNCTION="' name '"']};
    folders = [includes, {name}];
    % A loaded plug-in may not be replaced on disk.
    clear(name);
    if inOctave
        build_in_octave(name, plugins(k).sources, defines, folders, outdir);
    else
        build_in_matlab(name, plugins(k).sources, defines, folders, outdir, cxx17);
    end
    built = fullfile(root, outdir, [name '.' mexext]);
    if ~exist(built, 'file')
        error('qindex_build:notBuilt', 'The build of %s left no %s.', name, built);
    end
    fprintf('Built %s\n', built);
end
end

function plugins = qindex_plugins(root)
% The plug-ins and the sources of each, relative to the source folder ROOT:
% every function that ROOT/functions.txt names, built from NAME/NAME.cpp and
% the memory functions all of them share.
names = qindex_functions(fullfile(root, 'functions.txt'));
sources = cell(size(names));
for k = 1:numel(names)
    sources{k} = {[names{k} '/' names{k} '.cpp'], 'common/hostmemory.cpp'};
end
plugins = struct('name', names, 'sources', sources);
end

function names = qindex_functions(file)
% The first word of every line of FILE that is neither blank nor a comment
% (#), as a row cell of names.
if ~exist(file, 'file')
    error('qindex_build:noFunctionList', 'There is no list of functions at %s.', file);
end
words = regexp(fileread(file), '^[ \t]*([^#\s]\S*)', 'tokens', 'lineanchors');
names = cellfun(@(w) w{1}, words, 'UniformOutput', false);
bad = ~cellfun(@isvarname, names);
if isempty(names) || any(bad)
    error('qindex_build:badFunctionList', ...
          'The list of functions %s names no function, or a name that is not one.', file);
end
end

function build_in_matlab(name, sources, defines, folders, outdir, cxx17)
% MATLAB's mex takes defines, include folders and the compiler's flags
% (CXX17, from compiler_flags) as arguments; its kit supplies the host
% headers and the release query.
args = [{'-R2017b', '-DQINDEX_HOST_MATLAB'}, strcat('-D', defines), strcat('-I', folders), ...
        cxx17, sources, {'-outdir', outdir, '-output', name}];
mex(args{:});
end

function flags = compiler_flags(compiler)
% The mex arguments that ask COMPILER for C++17, from its description as
% mex.getCompilerConfigurations('C++', 'Selected') gives it (ShortName,
% Manufacturer). Microsoft Visual C++ takes its options from COMPFLAGS, in
% its own syntax; MinGW-w64 on Windows, Xcode's clang on either Mac and g++
% take theirs from CXXFLAGS. Each value keeps the kit's own flags first.
if isempty(compiler)
    error('qindex_build:noCompiler', ...
          'No C++ compiler is set up for mex: run mex -setup C++ first.');
end
if strcmpi(compiler.Manufacturer, 'Microsoft') || strncmpi(compiler.ShortName, 'MSVC', 4)
    flags = {'COMPFLAGS=$COMPFLAGS /std:c++17'};
else
    flags = {'CXXFLAGS=$CXXFLAGS -std=c++17'};
end
end

function build_in_octave(name, sources, defines, folders, outdir)
% Octave's mex rejects MATLAB's CXXFLAGS= arguments and passes its own
% arguments to a shell unquoted, so every flag goes through the environment,
% quoted, after the flags mkoctfile would use by default.
saved = getenv('CXXFLAGS');
if isempty(saved)
    base = strtrim(mkoctfile('-p', 'CXXFLAGS'));
    restoreFlags = onCleanup(@() unsetenv('CXXFLAGS'));
else
    base = saved;
    restoreFlags = onCleanup(@() setenv('CXXFLAGS', saved));
end
words = [{'-std=c++17', '-DQINDEX_HOST_OCTAVE'}, strcat('-D', defines), strcat('-I', folders)];
quoted = cellfun(@shell_quoted, words, 'UniformOutput', false);
setenv('CXXFLAGS', strjoin([{base}, quoted], ' '));
mex(sources{:}, '-o', fullfile(outdir, [name '.mex']));
clear restoreFlags
end

function word = shell_quoted(word)
% WORD as one word of a POSIX shell command line.
word = ['''' strrep(word, '''', '''\''''') ''''];
end
