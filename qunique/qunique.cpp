// The MEX entry point of qunique (see qunique.h).
#include "host/mexhost.h"
#include "qunique.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    MexHost host{nlhs, plhs, nrhs, prhs};
    quniqueGateway(host);
    host.finish();
}
