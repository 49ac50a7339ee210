#pragma once
// Opens an http, https or mailto address with the desktop's opener, started with an argument
// vector (never through a shell). Other schemes are refused.
#include <string>

namespace nme {

bool isOpenableUrl(const std::string& url);
// False when the address is refused or the opener cannot be started.
bool openUrl(const std::string& url);

}  // namespace nme
