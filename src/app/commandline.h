#pragma once
#include <QString>
#include <QStringList>

// What the command line asks for.
struct CommandLine {
  enum class Action { Run, Help, Error };
  Action action = Action::Run;
  QString error;             // for Action::Error
  QString connectionString;  // --connect
  QString screenshot;        // --screenshot: save the main window as an image and exit
};

CommandLine ParseCommandLine(const QStringList& arguments);
QString Usage();
