// The MEX entry point of qismember (see qismember.h).
#include "host/mexhost.h"
#include "qismember.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    MexHost host{nlhs, plhs, nrhs, prhs};
    qismemberGateway(host);
    host.finish();
}
