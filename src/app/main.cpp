#include "app/application.h"
#include "app/commandline.h"

int main(int argc, char** argv) {
  // --export, --diff and --save-sources need no window and no display.
  if (const int code = RunExportCommand(argc, argv); code >= 0) return code;
  if (const int code = RunCompareCommands(argc, argv); code >= 0) return code;
  return RunTarvenix(argc, argv);
}
