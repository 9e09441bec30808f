/*
 * Keeps one process-wide settings object, built on the first call from the defaults, with the
 * service address taken from the environment when set.
 */
#include "WebService.h"

#include <cstdlib>

namespace pivrel {

WebServiceSettings &WebService()
{
    static WebServiceSettings service = [] {
        WebServiceSettings defaults;
        // Read once, at first use. An empty value is ignored, and later changes to the environment
        // have no effect.
        if (const char *url = std::getenv("PIVREL_SERVICE_URL"); url && *url)
            defaults.ServiceUrl = url;
        return defaults;
    }();
    return service;
}

} // namespace pivrel
