/*
 * Hands the command line to app::run and returns its result as the exit code.
 */
#include "app/app_runner.h"

int main(int argc, char** argv) { return app::run(argc, argv); }
