// A shared library that is not an in-process server.
extern "C" int not_a_server() { return 1; }
