// nme.net.URLRequestMethod: the HTTP methods a URLRequest may use.
#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(
    URLRequestMethod, "nme.net.URLRequestMethod",
    {{"DELETE", "DELETE"}, {"GET", "GET"}, {"HEAD", "HEAD"}, {"OPTIONS", "OPTIONS"}, {"POST", "POST"}, {"PUT", "PUT"}});
