// Read by the leak checker of sanitizer builds (unused otherwise): fontconfig keeps its font
// caches for the life of the process and only FcFini, which Qt never calls, releases them.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
