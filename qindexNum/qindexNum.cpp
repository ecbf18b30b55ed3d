// The MEX entry point of qindexNum (see qindexNum.h).
#include "host/mexhost.h"
#include "qindexNum.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    MexHost host{nlhs, plhs, nrhs, prhs};
    qindexNumGateway(host);
    host.finish();
}
