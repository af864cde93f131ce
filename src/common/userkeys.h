#pragma once
// The user's own keys: "keys.ini" in the configuration folder, beside the settings. One
// section a window, one line a command:
//
//   ; the query window
//   [query]
//   actSQLExecute = Ctrl+Return
//   actSQLStop =
//
// A key is written as menus show it ("Ctrl+Shift+E", "F5", "Alt+Down"); nothing after "="
// takes the command's key away. A line that cannot be used (not "name = key", an unknown
// window or command, a key that is no key, a key another command of the window keeps) is
// reported and ignored: the command keeps its own key.
#include <QKeySequence>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TCommandTable;

class TUserKeys {
public:
  // sections: the windows' names that may appear in the file.
  TUserKeys() = default;
  // Reads the file; a file that is not there holds no keys and is no problem.
  static TUserKeys Read(const QString& path, const QStringList& sections);
  static TUserKeys Parse(const QString& text, const QString& fileName, const QStringList& sections);
  // keys.ini beside the settings file.
  static QString DefaultPath();

  // Gives the table the user's keys of its window. What cannot be taken is added to the
  // problems, once for each window, however many windows of it are made.
  void Apply(TCommandTable& table);
  // The problems found since the last call, each naming its line; the caller reports them.
  QStringList TakeProblems();
  // Called when an Apply found problems: a window made later, whose lines are checked only
  // then, gets them reported too.
  void OnProblems(std::function<void()> hook) { m_onProblems = std::move(hook); }
  // The user's key in force for the window's command (an applied, accepted line): false
  // when the command keeps its own key.
  bool KeyOf(const QString& section, const QString& command, QKeySequence& key) const;
  QString FileName() const { return m_fileName; }

private:
  struct Line {
    int number;
    QString section, command;
    QKeySequence key;
    bool accepted = false;
  };
  QString m_fileName;
  std::vector<Line> m_lines;
  QSet<QString> m_checked; // sections whose lines were applied once
  QStringList m_problems;
  std::function<void()> m_onProblems;
};
