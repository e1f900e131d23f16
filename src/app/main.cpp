/*
 * Passes the command line to runApp and exits with its result.
 */
#include "app/App.hpp"

int main(int argc, char** argv) { return app::runApp(argc, argv); }
