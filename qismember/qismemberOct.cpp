// The native Octave entry point of qismember, built as qismember.oct (see
// qismember.h); Octave prefers it to qismember.mex in the same folder.
#include "host/octhost.h"
#include "qismember.h"
#include "qismember_help.h"

DEFUN_DLD(qismember, args, nargout, QINDEX_HELP_TEXT) {
    OctHost host(args, nargout);
    qismemberGateway(host);
    return host.results();
}
