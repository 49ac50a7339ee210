#pragma once
// Reads what a loader asks for without holding up the frame: files on a thread of their own,
// "http://" and "https://" addresses through the kit's network fetcher. The outcome always
// comes on the main thread, from a poll after the call.
#include <functional>
#include <string>

#include "kit/net/URLRequest.hpp"

namespace away3d {

struct FetchedResource {
    bool ok = false;
    std::string bytes;  // when ok
    std::string error;  // otherwise
};

void fetchResource(const rt::Ref<nme::URLRequest>& request, std::function<void(const FetchedResource&)> done);

}  // namespace away3d
