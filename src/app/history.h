#pragma once
// The program's side of the query history: the recorder it starts, and the command line's
// listing.
#include <QStringList>

#include <memory>

class QWidget;
namespace history {
class Recorder;
}

// The recorder of the program's runs, on the history file, keeping as many runs as the
// settings say.
std::unique_ptr<history::Recorder> StartHistory();
// The recorder's one message goes to a box over parent.
void ShowHistoryFailures(history::Recorder& recorder, QWidget* parent);

// --history: prints the runs whose text holds the words, newest first; the exit code.
int PrintHistory(const QStringList& words);
