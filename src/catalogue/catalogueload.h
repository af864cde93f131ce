#pragma once
// The main window's loads of the catalogue, without a widget: from the server (the entries,
// then the tables' list), from an object list file, the save of one, the re-read of one
// entry, the other calls the catalogue makes to the server, and the compare window's read of
// the database's side. It owns the stop request (Esc) of whatever of these is going on.
//
// Everything runs on the user-interface thread with the main window frozen; the statements
// that may wait long run aside (RunAside), and between rows the load lets pending events
// through (every 200 rows from the server, 500 from a file), so the window repaints and Esc
// reaches RequestStop. What happens is said by signals: the catalogue panel shows the status
// texts and the tree, the tables window its list; app freezes the main window.
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class TCatalogue;
class TConnectionService;
class TPrcInfo;

class TCatalogueLoad : public QObject {
  Q_OBJECT
public:
  TCatalogueLoad(TCatalogue& catalogue, TConnectionService& connection, QObject* parent = nullptr);

  TCatalogue& Catalogue;

  // How a load or a call ended. Stopped: the user asked for the stop, and whatever error it
  // caused (a cancelled statement says only that) is not the user's news.
  struct TOutcome {
    enum TKind { Done, Stopped, Failed } Kind = Done;
    // Failed: the reason.
    QString Error;
  };

  // Reads the catalogue, emptied by the caller, from the connected server: the entries and
  // their owners when the load options ask for procedures or functions (EntriesLoaded), then
  // the tables and views when they ask for them (TablesLoaded); Loaded once all is read. On
  // anything but Done the catalogue may hold part of it: the caller empties it.
  TOutcome LoadServer();
  // Replaces the catalogue's entries with the file's (EntriesLoaded); on failure the
  // catalogue is empty.
  TOutcome LoadFile(const QString& fileName);
  // Writes entries to an object list file, in their order; throws with the reason.
  void SaveFile(const QString& fileName, const std::vector<const TPrcInfo*>& entries);
  // Reads the server's entries into other, a catalogue apart from the shown one, like a load
  // (frozen, Esc stops it). A stop asked for meanwhile counts even where the read got to its
  // end: the user was told nothing else.
  TOutcome ReadServerInto(TCatalogue& other);
  // Reads the entry's source and dates again, frozen while the server answers; the keyboard
  // focus comes back where it was.
  TOutcome Reread(TPrcInfo& info);
  // Runs a call to the server for the catalogue (a lookup of what an entry calls, a call
  // code's parameters); one that outlasts a moment freezes the window.
  TOutcome Call(const std::function<void()>& call);
  // Asks the load or call going on to stop: a load ends at its next row, a statement the
  // server is working on at once.
  void RequestStop();

signals:
  // A stage of a load starts: its text is to be shown at once.
  void StageStarted(const QString& text);
  // How far a load or a save got.
  void Progress(const QString& text);
  // A load starts (true) or ends (false): the main window suspends its commands meanwhile.
  void FreezeRequested(bool freeze);
  // The entries and their owners are in the catalogue (from the server or a file).
  void EntriesLoaded();
  // The tables and views are in the catalogue's TableList (before Loaded).
  void TablesLoaded();
  // A load from the server ended well; empty: the catalogue holds no entry.
  void Loaded(bool empty);

private:
  class TFrozen;
  void Freeze(bool frozen);
  TOutcome Failure(const std::exception& e) const;
  // Reports count as the status text and lets the waiting events through.
  void Report(const QString& format, qsizetype count);

  TConnectionService& m_connection;
  bool m_stop = false;
  bool m_frozen = false;
};
