// The release query of the Linux host ABI: the host kit release this plug-in
// was built for, then the interface version.
#include "host/hostapi.h"

void mexfilerequiredapiversion(uint32_t* builtByRelease, uint32_t* targetApiVersion) {
    *builtByRelease = QINDEX_API_RELEASE;
    *targetApiVersion = QINDEX_API_VERSION;
}
