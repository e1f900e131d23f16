#pragma once

namespace app {

// Parses the command line and runs the game (window or headless) or one of its commands.
int runApp(int argc, char** argv);

} // namespace app
