#pragma once
// format.svg.ScriptType: the language of a document's scripts, by index.
namespace kestrin::svg {

enum class ScriptType : int { sctHost, sctLua };

}  // namespace kestrin::svg
