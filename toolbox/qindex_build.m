function qindex_build(varargin)
%QINDEX_BUILD  Build the qindex plug-ins with this host's own compiler command.
%   QINDEX_BUILD builds every function that functions.txt names, from the
%   sources beside it, places each binary beside its help file, in the
%   folder that holds QINDEX_BUILD, and says which build it made. The
%   sources are in the folder src inside that folder (the toolbox zip), or
%   else in the folder above it (the source tree, where QINDEX_BUILD is in
%   toolbox). Run it once inside MATLAB (R2018a or later) or GNU Octave (7
%   or later), then add this folder to the path:
%
%     run('qindex/qindex_build.m')    % or cd there and qindex_build
%     addpath('qindex')
%
%   In GNU Octave, QINDEX_BUILD builds NAME.oct, Octave's native plug-in,
%   with mkoctfile. QINDEX_BUILD('mex') builds NAME.mex, through Octave's
%   MEX interface, instead, and QINDEX_BUILD('oct', 'mex') builds both.
%   Where both sit in one folder Octave calls the .oct.
%
%   MATLAB builds NAME.mexa64 on Linux, NAME.mexmaci64 on an Intel Mac,
%   NAME.mexmaca64 on an Apple silicon Mac and NAME.mexw64 on Windows, with
%   -R2017b, the 64-bit array interface, and the C++ compiler that
%   mex -setup C++ selected: Microsoft Visual C++, MinGW-w64, Xcode's clang
%   or g++, each asked for C++17 in its own way; QINDEX_BUILD('mex') is the
%   same there. A binary built for one host does not load in the other.
%
%   The plug-ins need no library besides the host's own; in particular they
%   do not need uthash, so QINDEX_BUILD takes no folder of uthash.h.
%
%   See also QINDEXTEXTREF, QINDEXTEXT, QINDEXNUM, QGROUPNUM, MEX, MKOCTFILE.

here = fileparts(mfilename('fullpath'));
% ROOT holds the sources; OUTDIR is this folder, relative to ROOT.
if exist(fullfile(here, 'src', 'functions.txt'), 'file')
    root = fullfile(here, 'src');
    outdir = '..';
else
    [root, folder, dot] = fileparts(here);
    outdir = [folder dot];
end
inOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
kinds = build_kinds(varargin, inOctave);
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
    defines = {['QINDEX_FUNCTION="' name '"']};
    folders = {'common', plugins(k).folder};
    % A loaded plug-in may not be replaced on disk.
    clear(name);
    for kind = kinds
        if ~inOctave
            build_in_matlab(name, plugins(k).sources, defines, folders, outdir, cxx17);
            ext = mexext;
        elseif strcmp(kind{1}, 'oct')
            build_oct(name, plugins(k).octSources, defines, folders, outdir);
            ext = 'oct';
        else
            build_in_octave(name, plugins(k).sources, defines, folders, outdir);
            ext = 'mex';
        end
        built = fullfile(here, [name '.' ext]);
        if ~exist(built, 'file')
            error('qindex_build:notBuilt', 'The build of %s left no %s.', name, built);
        end
        fprintf('Built %s\n', built);
    end
end
report(plugins, kinds, inOctave, here);
end

function kinds = build_kinds(args, inOctave)
% The builds asked for, as a row cell of 'oct' and 'mex': by default the
% host's native one.
if isempty(args)
    if inOctave
        kinds = {'oct'};
    else
        kinds = {'mex'};
    end
    return
end
kinds = {};
for k = 1:numel(args)
    arg = args{k};
    if ischar(arg) && any(strcmpi(arg, {'oct', 'mex'}))
        kinds{end + 1} = lower(arg); %#ok<AGROW>
    elseif ischar(arg) && exist(arg, 'dir')
        error('qindex_build:badOption', ...
              ['qindex_build takes ''oct'' or ''mex'', not the folder %s: the plug-ins ' ...
               'need no uthash.h. Run qindex_build without it.'], arg);
    else
        error('qindex_build:badOption', ...
              'qindex_build takes ''oct'' or ''mex''; got a %s %s.', ...
              size_text(arg), class(arg));
    end
end
kinds = unique(kinds);
if ~inOctave && any(strcmp(kinds, 'oct'))
    error('qindex_build:octNeedsOctave', ...
          'A .oct plug-in is built only in GNU Octave; in MATLAB run qindex_build or qindex_build(''mex'').');
end
end

function text = size_text(value)
% The size of VALUE as MATLAB writes it, e.g. 1x5.
text = sprintf('%dx', size(value));
text = text(1:end - 1);
end

function report(plugins, kinds, inOctave, folder)
% Tells the user which build was made and what Octave will call.
if ~inOctave
    fprintf('qindex_build: built %d MEX plug-ins (.%s) for MATLAB in %s\n', ...
            numel(plugins), mexext, folder);
elseif isequal(kinds, {'oct'})
    fprintf(['qindex_build: built %d native Octave plug-ins (.oct) in %s; ' ...
             'qindex_build(''mex'') builds the .mex files\n'], numel(plugins), folder);
elseif isequal(kinds, {'mex'})
    fprintf('qindex_build: built %d MEX plug-ins (.mex) for Octave in %s\n', numel(plugins), folder);
    for k = 1:numel(plugins)
        oct = fullfile(folder, [plugins(k).name '.oct']);
        if exist(oct, 'file')
            fprintf('  Octave calls %s, not the .mex, while it is there: delete it to call the .mex\n', oct);
        end
    end
else
    fprintf(['qindex_build: built %d native Octave plug-ins (.oct) and their MEX builds ' ...
             '(.mex) in %s; Octave calls the .oct\n'], numel(plugins), folder);
end
end

function plugins = qindex_plugins(root)
% The plug-ins and the sources of each, relative to the source folder ROOT:
% every function that ROOT/functions.txt names. Its MEX build comes from
% FOLDER/NAME.cpp, its native Octave build from FOLDER/NAMEOct.cpp, FOLDER
% being the folder functions.txt gives it, each with the memory functions of
% its kind.
[names, folders] = qindex_functions(fullfile(root, 'functions.txt'));
sources = cell(size(names));
octSources = cell(size(names));
for k = 1:numel(names)
    sources{k} = {[folders{k} '/' names{k} '.cpp'], 'common/host/mexmemory.cpp', ...
                  'common/platform/threads.cpp'};
    octSources{k} = {[folders{k} '/' names{k} 'Oct.cpp'], 'common/host/octmemory.cpp', ...
                     'common/platform/threads.cpp'};
end
plugins = struct('name', names, 'folder', folders, 'sources', sources, 'octSources', octSources);
end

function [names, folders] = qindex_functions(file)
% The first two words of every line of FILE that is neither blank nor a
% comment (#): the names, and the folders of their sources, as row cells.
if ~exist(file, 'file')
    error('qindex_build:noFunctionList', 'There is no list of functions at %s.', file);
end
words = regexp(fileread(file), '^[ \t]*([^#\s]\S*)[ \t]+(\S+)', 'tokens', 'lineanchors');
names = cellfun(@(w) w{1}, words, 'UniformOutput', false);
folders = cellfun(@(w) w{2}, words, 'UniformOutput', false);
bad = ~cellfun(@isvarname, names) | ~cellfun(@isvarname, folders);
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
% NAME.mex through Octave's mex.
words = [{'-std=c++17', '-DQINDEX_HOST_OCTAVE'}, strcat('-D', defines), strcat('-I', folders)];
restoreFlags = octave_flags(words); %#ok<NASGU>
mex(sources{:}, '-o', fullfile(outdir, [name '.mex']));
end

function build_oct(name, sources, defines, folders, outdir)
% NAME.oct through mkoctfile. Its help text is compiled in, from a header
% made from the help file NAME.m in a folder of its own, so that help prints
% the same text whichever build Octave calls.
helpdir = tempname();
mkdir(helpdir);
removeHelp = onCleanup(@() remove_folder(helpdir)); %#ok<NASGU>
write_help_header(fullfile(outdir, [name '.m']), fullfile(helpdir, [name '_help.h']));
words = [{'-std=c++17'}, strcat('-D', defines), strcat('-I', [folders, {helpdir}])];
restoreFlags = octave_flags(words); %#ok<NASGU>
mkoctfile('-o', fullfile(outdir, [name '.oct']), sources{:});
end

function restore = octave_flags(words)
% Octave's mex and mkoctfile reject MATLAB's CXXFLAGS= arguments and pass
% their own arguments to a shell unquoted, so every flag goes through the
% environment, quoted, after the flags mkoctfile would use by default (or
% the caller's CXXFLAGS). RESTORE puts the caller's CXXFLAGS back when it is
% cleared.
saved = getenv('CXXFLAGS');
if isempty(saved)
    base = strtrim(mkoctfile('-p', 'CXXFLAGS'));
    restore = onCleanup(@() unsetenv('CXXFLAGS'));
else
    base = saved;
    restore = onCleanup(@() setenv('CXXFLAGS', saved));
end
quoted = cellfun(@shell_quoted, words, 'UniformOutput', false);
setenv('CXXFLAGS', strjoin([{base}, quoted], ' '));
end

function write_help_header(helpfile, header)
% The leading comment block of HELPFILE, each line without its "%", as the
% C string literal QINDEX_HELP_TEXT that the .oct build hands to Octave: the
% header toolbox/helptext.sh writes for the other builds.
lines = regexp(fileread(helpfile), '\r?\n', 'split');
last = find(~strncmp(lines, '%', 1), 1) - 1;
if isempty(last)
    last = numel(lines);
end
if last < 1
    error('qindex_build:noHelp', '%s starts with no comment block.', helpfile);
end
fid = fopen(header, 'w');
if fid < 0
    error('qindex_build:noHelp', 'Cannot write the help text header %s.', header);
end
closeHeader = onCleanup(@() fclose(fid));
[~, base, ext] = fileparts(helpfile);
fprintf(fid, '// Made from %s by qindex_build: the help text of the .oct build.\n', [base ext]);
fprintf(fid, '#define QINDEX_HELP_TEXT \\\n');
for k = 1:last
    text = strrep(strrep(lines{k}(2:end), '\', '\\'), '"', '\"');
    fprintf(fid, '    "%s\\n" \\\n', text);
end
fprintf(fid, '    ""\n');
end

function remove_folder(folder)
% Removes FOLDER and what it holds, quietly.
if exist(folder, 'dir')
    confirm_recursive_rmdir(false, 'local');
    rmdir(folder, 's');
end
end

function word = shell_quoted(word)
% WORD as one word of a POSIX shell command line.
word = ['''' strrep(word, '''', '''\''''') ''''];
end
