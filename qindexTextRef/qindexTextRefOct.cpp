// The native Octave entry point of qindexTextRef, built as qindexTextRef.oct (see qindexTextRef.h); Octave
// prefers it to qindexTextRef.mex in the same folder.
#include "octgateway.h"
#include "qindexTextRef.h"
#include "qindexTextRef_help.h"

DEFUN_DLD(qindexTextRef, args, nargout, QINDEX_HELP_TEXT) {
    OctHost host(args, nargout);
    qindexTextRefGateway(host);
    return host.results();
}
