// Every primitive of "luaJIT" but luajit_load_libs, doing nothing.
#include "runtime/core/Containers.hpp"
#include "runtime/core/Module.hpp"

// Creation returns a new empty rt::Anon, so callers get a handle that is not null. Each other
// primitive returns a null Dynamic or the constant "stub".
RT_PRIMITIVE(luajit_create, 4) { return rt::Dynamic(rt::make<rt::Anon>()); }
RT_PRIMITIVE(luajit_load_context, 2) { return rt::Dynamic(); }
RT_PRIMITIVE(luajit_execute, 3) { return rt::Dynamic(); }
RT_PRIMITIVE(luajit_call_function, 3) { return rt::Dynamic(); }
RT_PRIMITIVE(luajit_call_function_from_pointer, 3) { return rt::Dynamic(); }
RT_PRIMITIVE(luajit_block, 1) { return rt::Dynamic(); }
RT_PRIMITIVE(luajit_get_version, 0) { return rt::Dynamic("stub"); }
RT_PRIMITIVE(luajit_set_global_hook, 1) { return rt::Dynamic(); }
