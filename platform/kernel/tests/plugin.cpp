// A loadable library for the loader tests.
extern "C" int plugin_answer() { return 42; }
extern "C" int plugin_twice(int x) { return 2 * x; }
// Exported by ordinal 7.
extern "C" int ordinal_7() { return 7; }
