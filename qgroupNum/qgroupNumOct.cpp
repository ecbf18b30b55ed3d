// The native Octave entry point of qgroupNum, built as qgroupNum.oct (see
// qgroupNum.h); Octave prefers it to qgroupNum.mex in the same folder.
#include "host/octhost.h"
#include "qgroupNum.h"
#include "qgroupNum_help.h"

DEFUN_DLD(qgroupNum, args, nargout, QINDEX_HELP_TEXT) {
    OctHost host(args, nargout);
    qgroupNumGateway(host);
    return host.results();
}
