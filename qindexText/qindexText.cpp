// The MEX entry point of qindexText (see qindexText.h).
#include "gateway.h"
#include "qindexText.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    MexHost host{nlhs, plhs, nrhs, prhs};
    qindexTextGateway(host);
    host.finish();
}
