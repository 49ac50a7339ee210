#pragma once
// The steps image loads share, bitmaps and documents alike.
#include "runtime/core/String.hpp"
#include "runtime/io/Bytes.hpp"

namespace kestrin::svg {

class SVGData;

// The bytes of an inline Base64 reference ("data:...;base64,..."); fails on another form.
rt::Ref<rt::Bytes> inlineBytes(const rt::String& href);
// After each finished, failed or shared image: the next one, or "complete" after the last.
void loadNextImage(SVGData& svg);
// A local reference must name a regular file: a device or a pipe would be read without end.
void requireReadableFile(const rt::String& href);
// A local reference that is neither absolute nor a URL, read from the document's folder.
rt::String resolvedIn(const rt::String& folder, const rt::String& href);

}  // namespace kestrin::svg
