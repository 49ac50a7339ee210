// A module "sqlite3" that lacks every primitive; loading it must still work.
extern "C" __attribute__((visibility("default"))) void sqlite3_stub_module() {}
