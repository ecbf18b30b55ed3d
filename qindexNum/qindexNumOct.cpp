// The native Octave entry point of qindexNum, built as qindexNum.oct (see
// qindexNum.h); Octave prefers it to qindexNum.mex in the same folder.
#include "host/octhost.h"
#include "qindexNum.h"
#include "qindexNum_help.h"

DEFUN_DLD(qindexNum, args, nargout, QINDEX_HELP_TEXT) {
    OctHost host(args, nargout);
    qindexNumGateway(host);
    return host.results();
}
