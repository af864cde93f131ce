#pragma once
#include <QString>
#include <QStringList>

// What the command line asks for.
struct CommandLine {
  enum class Action { Run, Help, Error };
  Action action = Action::Run;
  QString error;            // for Action::Error
  QString connectionString; // --connect
  QString screenshot;       // --screenshot: save the main window as an image and exit
  QStringList sqlFiles;     // FILE.sql arguments: each opens in a query window of its own
  QString openFile;         // FILE.dbl or --open: an object list file to load at start-up
  QString saveCatalogue;    // --save-catalogue: write the catalogue of --connect there, no window
  QString exportFile;       // --export: run the one FILE.sql on --connect into this workbook, no window
  bool history = false;     // --history: print the recorded runs, no window
  QStringList historyWords; // the words after --history that the runs' texts must hold
  QString diffA, diffB;     // --diff A.dbl [B.dbl]: compare two files, or A with --connect, no window
  QString saveSources;      // --save-sources DIR: the sources of --connect or FILE.dbl as files, no window
};

CommandLine ParseCommandLine(const QStringList& arguments);
QString Usage();

// --export: runs the batch of the SQL file on the connection and writes its results to the
// workbook, without a window. Returns the process's exit code, or -1 when the command line
// asks for something else.
int RunExportCommand(int argc, char** argv);
// --diff and --save-sources, without a window: the process's exit code (0, 1 or 2), or -1
// when the command line asks for something else.
int RunCompareCommands(int argc, char** argv);
