/*
 * Passes the command-line arguments, without the program's own name, to programMain and exits with
 * its result.
 */
#include "system/program.h"

int main(int argc, char** argv) { return kw::programMain(std::vector<std::string>(argv + 1, argv + argc)); }
