/*
 * Registers FileFilter for scripts: a constructor taking a description, an extension list and an
 * optional mac type, with all three exposed as plain fields.
 */
#include "kit/net/FileFilter.hpp"

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(FileFilter, "nme.net.FileFilter", [](rt::ClassBuilder<FileFilter>& b) {
    b.constructor("description: String, extension: String, macType: String = nil",
                  [](rt::Args a) -> rt::Dynamic {
                      // macType is declared with a nil default, so two-argument calls are
                      // accepted.
                      return rt::Dynamic(rt::make<FileFilter>(textArg(a, 0), textArg(a, 1), textArg(a, 2)));
                  })
        .field<&FileFilter::description>("description")
        .field<&FileFilter::extension>("extension")
        .field<&FileFilter::macType>("macType");
});

}  // namespace nme
