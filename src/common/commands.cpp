/*
 * Builds QActions from TCommand records and keeps an Entry for each, holding the action, the keys
 * it started with and its enable rule, found by object name. Add connects triggered to run and
 * applies the rule once; Update applies every rule again; SetKey changes the shortcut and rewrites
 * the caption and hint. Lookups scan the entries in the order they were added.
 */
#include "common/commands.h"

#include <QAction>
#include <QWidget>

// PortableText spells keys the same whatever the locale.
QString KeyText(const QKeySequence& key) { return key.toString(QKeySequence::PortableText); }

TCommand MakeCommand(const char* name, const char* caption, const char* hint, std::function<void()> run,
                     std::function<bool()> enabled) {
  TCommand c;
  c.name = name;
  // Captions and hints arrive as UTF-8 string literals.
  c.caption = QString::fromUtf8(caption);
  c.hint = QString::fromUtf8(hint);
  c.run = std::move(run);
  c.enabled = std::move(enabled);
  return c;
}

TCommandTable::TCommandTable(QWidget* window, QString section)
    : QObject(window), m_window(window), m_section(std::move(section)) {}

QAction* TCommandTable::Add(TCommand c) {
  auto* a = new QAction(c.caption, m_window);
  a->setObjectName(QString::fromLatin1(c.name));
  a->setToolTip(c.hint.isEmpty() ? c.caption : c.hint);
  if (!c.icon.isNull()) a->setIcon(c.icon);
  a->setCheckable(c.checkable);
  QList<QKeySequence> keys;
  // moreKeys count only when key is set. These keys are also what DefaultKeys returns later.
  if (!c.key.isEmpty()) keys << c.key << c.moreKeys;
  a->setShortcuts(keys);
  a->setShortcutContext(c.context);
  // The connection's context is the table, so the handler goes away with it.
  if (c.run) connect(a, &QAction::triggered, this, [run = std::move(c.run)] { run(); });
  (c.in ? c.in : m_window)->addAction(a);
  m_entries.push_back({a, keys, std::move(c.enabled)});
  // A command with a rule starts out with that rule's state instead of waiting for Update.
  if (m_entries.back().enabled) a->setEnabled(m_entries.back().enabled());
  return a;
}

void TCommandTable::Add(std::vector<TCommand> commands) {
  for (TCommand& c : commands) Add(std::move(c));
}

// The first entry with that name wins; a later duplicate can never be found.
const TCommandTable::Entry* TCommandTable::Find(QStringView name) const {
  for (const Entry& e : m_entries)
    if (e.action->objectName() == name) return &e;
  return nullptr;
}

QAction* TCommandTable::Action(QStringView name) const {
  const Entry* e = Find(name);
  return e ? e->action : nullptr;
}

QList<QAction*> TCommandTable::Actions() const {
  QList<QAction*> out;
  for (const Entry& e : m_entries) out << e.action;
  return out;
}

void TCommandTable::Update() {
  for (const Entry& e : m_entries)
    if (e.enabled) e.action->setEnabled(e.enabled());
}

QList<QKeySequence> TCommandTable::DefaultKeys(QStringView name) const {
  const Entry* e = Find(name);
  return e ? e->defaultKeys : QList<QKeySequence>();
}

void TCommandTable::SetKey(QStringView name, const QKeySequence& key) {
  const Entry* e = Find(name);
  if (!e) return;
  QAction* a = e->action;
  // Only the first shortcut's spelling is searched for in the texts.
  QStringList spellings{KeyText(a->shortcut())};
  // Some captions put Shift before Ctrl ("Shift+Ctrl+M"), the other way round from the keys file.
  const QString ctrlShift = QStringLiteral("Ctrl+Shift+");
  if (spellings[0].startsWith(ctrlShift))
    spellings << QStringLiteral("Shift+Ctrl+") + spellings[0].mid(ctrlShift.size());
  if (!spellings[0].isEmpty()) {
    // Captions and hints name the key as the user sees it; with no new key, the mention goes.
    auto rename = [&](QString text) {
      for (const QString& was : spellings) {
        // With Ctrl+Shift+E and no new key, "Export\tCtrl+Shift+E" becomes "Export" and "
        // (Shift+Ctrl+E)" is removed. With F5, both spellings become "F5".
        if (key.isEmpty()) text.replace(QLatin1Char('\t') + was, QString()).replace(" (" + was + ')', QString());
        else
          text.replace(was, KeyText(key));
      }
      return text;
    };
    a->setText(rename(a->text()));
    a->setToolTip(rename(a->toolTip()));
  }
  // This replaces every shortcut of the action, the further keys included.
  a->setShortcut(key);
}
