// The native Octave entry point of qindexTextRef, built as qindexTextRef.oct (see textgateway.h); Octave
// prefers it to qindexTextRef.mex in the same folder.
#include "host/octhost.h"
#include "textgateway.h"
#include "qindexTextRef_help.h"

DEFUN_DLD(qindexTextRef, args, nargout, QINDEX_HELP_TEXT) {
    OctHost host(args, nargout);
    qindexTextRefGateway(host);
    return host.results();
}
