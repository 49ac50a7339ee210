/*
 * Registers the script names in the same order as the enum.
 */
#include "kit/net/URLLoaderDataFormat.hpp"

NME_KIT_ENUM_REGISTER(uRLLoaderDataFormatEnum, "nme.net.URLLoaderDataFormat", {"BINARY", "TEXT", "VARIABLES"});
