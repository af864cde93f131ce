#pragma once

// The program: parses the command line, creates the windows and runs the event loop.
int RunTarvenix(int argc, char** argv);
