#pragma once
// nme.net.URLLoaderDataFormat: how a URL loader hands over what it loaded.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class URLLoaderDataFormat { Binary, Text, Variables };
}
NME_KIT_ENUM(URLLoaderDataFormat, uRLLoaderDataFormatEnum, Text);
