#include "WebService.h"

#include <cstdlib>

namespace pivrel {

TWebService &WebService()
{
    static TWebService service = [] {
        TWebService defaults;
        if (const char *url = std::getenv("PIVREL_SERVICE_URL"); url && *url)
            defaults.ServiceUrl = url;
        return defaults;
    }();
    return service;
}

} // namespace pivrel
