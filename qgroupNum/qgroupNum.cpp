// The MEX entry point of qgroupNum (see qgroupNum.h).
#include "host/mexhost.h"
#include "qgroupNum.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    MexHost host{nlhs, plhs, nrhs, prhs};
    qgroupNumGateway(host);
    host.finish();
}
