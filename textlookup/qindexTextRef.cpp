// The MEX entry point of qindexTextRef (see textgateway.h).
#include "host/mexhost.h"
#include "textgateway.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    MexHost host{nlhs, plhs, nrhs, prhs};
    qindexTextRefGateway(host);
    host.finish();
}
