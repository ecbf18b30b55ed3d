// The native Octave entry point of qindexText, built as qindexText.oct (see textgateway.h); Octave
// prefers it to qindexText.mex in the same folder.
#include "host/octhost.h"
#include "textgateway.h"
#include "qindexText_help.h"

DEFUN_DLD(qindexText, args, nargout, QINDEX_HELP_TEXT) {
    OctHost host(args, nargout);
    qindexTextGateway(host);
    return host.results();
}
