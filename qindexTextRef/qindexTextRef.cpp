// The MEX entry point of qindexTextRef (see qindexTextRef.h).
#include "gateway.h"
#include "qindexTextRef.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    MexHost host{nlhs, plhs, nrhs, prhs};
    qindexTextRefGateway(host);
    host.finish();
}
