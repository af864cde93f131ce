#include "app/application.h"
#include "app/commandline.h"

int main(int argc, char** argv) {
  // --export needs no window and no display.
  if (const int code = RunExportCommand(argc, argv); code >= 0) return code;
  return RunTarvenix(argc, argv);
}
