// The native Octave entry point of qindexText, built as qindexText.oct (see qindexText.h); Octave
// prefers it to qindexText.mex in the same folder.
#include "octgateway.h"
#include "qindexText.h"
#include "qindexText_help.h"

DEFUN_DLD(qindexText, args, nargout, QINDEX_HELP_TEXT) {
    OctHost host(args, nargout);
    qindexTextGateway(host);
    return host.results();
}
