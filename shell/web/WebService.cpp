#include "WebService.h"

namespace pivrel {

TWebService &WebService()
{
    static TWebService service;
    return service;
}

} // namespace pivrel
