// The native Octave entry point of qunique, built as qunique.oct (see
// qunique.h); Octave prefers it to qunique.mex in the same folder.
#include "host/octhost.h"
#include "qunique.h"
#include "qunique_help.h"

DEFUN_DLD(qunique, args, nargout, QINDEX_HELP_TEXT) {
    OctHost host(args, nargout);
    quniqueGateway(host);
    return host.results();
}
