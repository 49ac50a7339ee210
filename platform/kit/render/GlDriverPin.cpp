#include "kit/render/GlDriverPin.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace nme {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
void keepGlDriverMapped() {
    // Mesa's drivers are "<name>_dri.so"; RTLD_NODELETE on a loaded one keeps it mapped.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void keepGlDriverMapped() {}
#endif

}  // namespace nme
