/*
 * Passes the command line to qlm::app::run and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return qlm::app::run(argc, argv); }
