/*
 * Reads the user's keys file into lines, each with its number, window section, command and key,
 * and reports what cannot be used. Parse checks only the text; Apply checks a section's lines
 * against a window's commands the first time that section comes, marks each line accepted or
 * refused, then sets the accepted keys. Problems collect in one list until TakeProblems empties
 * it.
 */
#include "common/userkeys.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "common/commands.h"
#include "platform/regularfile.h"
#include "platform/settings.h"

namespace {

QString LineProblem(int number, const QString& what) { return QStringLiteral("строка %1: %2").arg(number).arg(what); }

bool ReadKey(const QString& text, QKeySequence& key) {
  key = QKeySequence();
  // An empty key text is valid and leaves the command no key.
  if (text.isEmpty()) return true;
  const QKeySequence read = QKeySequence::fromString(text, QKeySequence::PortableText);
  // Exactly one key combination: "Ctrl+K, Ctrl+C" reads as two and is refused.
  if (read.count() != 1 || read[0].key() == Qt::Key_unknown || read[0].key() == 0) return false;
  key = read;
  return true;
}

} // namespace

QString TUserKeys::DefaultPath() {
  return QFileInfo(platform::Settings::instance().filePath()).dir().filePath(QStringLiteral("keys.ini"));
}

TUserKeys TUserKeys::Read(const QString& path, const QStringList& sections) {
  TUserKeys keys;
  keys.m_fileName = path;
  if (!QFileInfo::exists(path)) return keys;
  QString why;
  // A keys file is a few lines; anything larger is not one.
  const std::optional<QByteArray> bytes = platform::readRegularFile(path, 1 << 20, why);
  if (!bytes) {
    keys.m_problems << why;
    return keys;
  }
  return Parse(QString::fromUtf8(*bytes), path, sections);
}

TUserKeys TUserKeys::Parse(const QString& text, const QString& fileName, const QStringList& sections) {
  TUserKeys keys;
  keys.m_fileName = fileName;
  QString section;
  bool known = false;
  QHash<QString, int> seen; // section + command -> its line
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const int number = i + 1;
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      section = line.mid(1, line.size() - 2).trimmed();
      known = sections.contains(section);
      if (!known) keys.m_problems << LineProblem(number, QStringLiteral("нет окна «%1»").arg(section));
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // 0 means the line starts with '=' and names no command; -1 means no '=' at all.
    if (eq <= 0) {
      keys.m_problems << LineProblem(number, QStringLiteral("ожидается «команда = клавиша»"));
      continue;
    }
    if (section.isEmpty()) {
      keys.m_problems << LineProblem(number, QStringLiteral("команда вне раздела окна"));
      continue;
    }
    // Unknown sections were reported at their header, so their lines add nothing.
    if (!known) continue; // its section is reported already
    Line l{number, section, line.left(eq).trimmed(), {}};
    const QString keyText = line.mid(eq + 1).trimmed();
    if (!ReadKey(keyText, l.key)) {
      keys.m_problems << LineProblem(number, QStringLiteral("«%1» — не клавиша").arg(keyText));
      continue;
    }
    const QString id = section + QLatin1Char('/') + l.command;
    if (seen.contains(id)) {
      keys.m_problems << LineProblem(
          number, QStringLiteral("команда «%1» уже задана в строке %2").arg(l.command).arg(seen.value(id)));
      continue;
    }
    seen.insert(id, number);
    keys.m_lines.push_back(l);
  }
  return keys;
}

void TUserKeys::Apply(TCommandTable& table) {
  const QString& section = table.Section();
  // Checked once per section, so its problems come once however many windows of it are made.
  if (!m_checked.contains(section)) {
    m_checked.insert(section);
    // The keys the window's commands would have with every line taken.
    // A command's further keys count: a user's key on one of them would leave both commands
    // deaf to it.
    QHash<QString, QList<QKeySequence>> keyOf;
    for (const QAction* a : table.Actions()) keyOf.insert(a->objectName(), a->shortcuts());
    QHash<QString, Line*> lineOf;
    for (Line& l : m_lines) {
      if (l.section != section) continue;
      if (!keyOf.contains(l.command)) {
        m_problems << LineProblem(l.number, QStringLiteral("в окне «%1» нет команды «%2»").arg(section, l.command));
        continue;
      }
      l.accepted = true;
      keyOf[l.command] = l.key.isEmpty() ? QList<QKeySequence>() : QList<QKeySequence>{l.key};
      lineOf.insert(l.command, &l);
    }
    // Two commands on one key: the lines that put them there are refused, their commands
    // keep their own keys, and that may meet another line's key in turn.
    for (bool changed = true; changed;) {
      changed = false;
      QHash<QKeySequence, QStringList> holders;
      for (auto it = keyOf.cbegin(); it != keyOf.cend(); ++it)
        for (const QKeySequence& key : it.value()) holders[key] << it.key();
      // Stops after a pass that refused a line, so holders is rebuilt from the changed keyOf; each
      // pass refuses at least one line, so the loop ends.
      for (auto it = holders.cbegin(); it != holders.cend() && !changed; ++it) {
        if (it.value().size() < 2) continue;
        QStringList names = it.value();
        names.sort();
        for (const QString& name : names) {
          Line* l = lineOf.value(name);
          // A holder without an accepted line keeps its keys unreported; only the lines that put a
          // command on the key are refused.
          if (!l || !l->accepted) continue;
          // Names the first of the sorted holders, or the last when this command is the first.
          const QString other = names.front() == name ? names.back() : names.front();
          m_problems
              << LineProblem(l->number, QStringLiteral("клавиша %1 уже у команды «%2»").arg(KeyText(l->key), other));
          l->accepted = false;
          // The refused command's default keys may now clash with another accepted line; the next
          // pass finds that.
          keyOf[name] = table.DefaultKeys(name);
          changed = true;
        }
      }
    }
  }
  // Runs on every call, so each window of the section gets the accepted keys.
  for (const Line& l : m_lines)
    if (l.section == section && l.accepted) table.SetKey(l.command, l.key);
  // Fires while any problem is untaken, not only new ones.
  if (!m_problems.isEmpty() && m_onProblems) m_onProblems();
}

QStringList TUserKeys::TakeProblems() { return std::exchange(m_problems, {}); }

bool TUserKeys::KeyOf(const QString& section, const QString& command, QKeySequence& key) const {
  for (const Line& l : m_lines)
    if (l.accepted && l.section == section && l.command == command) {
      key = l.key;
      return true;
    }
  return false;
}
