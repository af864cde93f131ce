#pragma once
// A window's commands, in one table: each command's name, caption, hint, key, icon, when it
// is enabled and what it does. The table makes the window's actions from it; the window puts
// them on its tool bar and in its menus and never sets a command's key or handler anywhere
// else. The keys file (common/userkeys.h) changes keys through the table only.
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QWidget;

struct TCommand {
  // The action's object name: how tests and the code find it, and the command's name in
  // the keys file.
  const char* name = nullptr;
  QString caption;
  // The tool tip; the caption when empty.
  QString hint;
  // The key before any user's key; none when empty.
  QKeySequence key;
  // Further keys that run it as well (Enter beside Return); a user's key replaces them all.
  QList<QKeySequence> moreKeys;
  std::function<void()> run;
  // Evaluated by TCommandTable::Update; always enabled without one.
  std::function<bool()> enabled;
  QIcon icon;
  // Where the key works: the window (Qt::WindowShortcut), the widget `in` and its children,
  // or the widget `in` alone.
  Qt::ShortcutContext context = Qt::WindowShortcut;
  // The widget the action is added to, so that its key works there; the window when null.
  QWidget* in = nullptr;
  bool checkable = false;
};

class TCommandTable : public QObject {
  Q_OBJECT
public:
  // section: the window's name in the keys file.
  TCommandTable(QWidget* window, QString section);

  // Makes the command's action, a child of the window, added to the widget its key works in.
  QAction* Add(TCommand command);
  void Add(std::vector<TCommand> commands);
  // The action of that name; null when the table has none.
  QAction* Action(QStringView name) const;
  QList<QAction*> Actions() const;
  const QString& Section() const { return m_section; }

  // Sets every command with a rule enabled or disabled by it; the window calls it when
  // what the rules read changes.
  void Update();

  // Every key a command has before the user's keys (its key and its further keys); none for a
  // name the table lacks.
  QList<QKeySequence> DefaultKeys(QStringView name) const;
  // Gives a command another key (an empty one: none). The caption and hint, where they name
  // the old key, name the new one.
  void SetKey(QStringView name, const QKeySequence& key);

private:
  struct Entry {
    QAction* action;
    QList<QKeySequence> defaultKeys;
    std::function<bool()> enabled;
  };
  const Entry* Find(QStringView name) const;

  QWidget* m_window;
  QString m_section;
  std::vector<Entry> m_entries;
};

// The fields nearly every command has (the caption in UTF-8); a window's own builder adds
// what its commands share.
TCommand MakeCommand(const char* name, const char* caption, const char* hint, std::function<void()> run,
                     std::function<bool()> enabled = {});

// The key as a menu and the keys file spell it ("Ctrl+Shift+E").
QString KeyText(const QKeySequence& key);
