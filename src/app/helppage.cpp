#include "app/helppage.h"

#include <QKeySequence>

#include <algorithm>
#include <vector>

#include "common/commands.h"
#include "common/userkeys.h"

namespace {

// The page's rows that are commands of a window's table: the page's section and the key
// text the page gives, then the window and the command. Rows of a window's own key table
// (the tree's Space, the editor's Ctrl+O) are no commands and keep their text.
struct CommandRow {
  const char* title;
  const char* pageKey;
  const char* section;
  const char* command;
};
constexpr CommandRow kRows[] = {
    {"Общие", "Ctrl+D", "main", "actConnect"},
    {"Общие", "Ctrl+N", "main", "actNew"},
    {"Общие", "Ctrl+`", "query", "actReturn"},
    {"Общие", "Ctrl+F1", "main", "actShowTables"},
    {"Общие", "Ctrl+H", "main", "actHistory"},
    {"Общие", "Ctrl+Alt+'", "main", "actShowAllWnd"},
    {"Список объектов", "Esc", "main", "actStopLoading"},
    {"Список объектов", "Ctrl+Enter", "catalogue", "mnObjRunCode"},
    {"Список объектов", "F5", "catalogue", "mnReloadInfo"},
    {"Список объектов", "F4", "catalogue", "mnExpand"},
    {"Окно запроса", "Ctrl+E", "query", "actSQLExecute"},
    {"Окно запроса", "Ctrl+Alt+E", "query", "actLiveQuery"},
    {"Окно запроса", "Shift+Ctrl+M", "query", "actEstimatedPlan"},
    {"Окно запроса", "Ctrl+M", "query", "actActualPlan"},
    {"Окно запроса", "Ctrl+F4", "query", "actExit"},
    {"Окно запроса", "Esc", "query", "actSQLStop"},
    {"Окно запроса", "Shift+Esc", "query", "actCloseRes"},
    {"Таблицы и представления", "Shift+Esc", "tables", "actClose"},
};

// Where the row's key text stands in the page; -1 when the page lacks it.
qsizetype KeyCell(const QString& page, const CommandRow& row) {
  const qsizetype section =
      page.indexOf(QStringLiteral("<h4 align=\"center\">%1</h4>").arg(QString::fromUtf8(row.title)));
  if (section < 0) return -1;
  const qsizetype end = page.indexOf(QStringLiteral("<h4"), section + 1);
  const QString cell =
      QStringLiteral("<td><b><font color=\"#006666\">%1</font></b></td>").arg(QString::fromUtf8(row.pageKey));
  const qsizetype at = page.indexOf(cell, section);
  if (at < 0 || (end >= 0 && at > end)) return -1;
  return at + cell.indexOf(QLatin1Char('>'), cell.indexOf(QStringLiteral("<font"))) + 1;
}

} // namespace

QString PageWithKeys(const QString& page, const TUserKeys* keys) {
  if (!keys) return page;
  struct Change {
    qsizetype at, length;
    QString text;
  };
  // Found in the page as stored, then replaced from its end, so that one user's key never
  // reads as another row's stored one.
  std::vector<Change> changes;
  for (const CommandRow& row : kRows) {
    QKeySequence key;
    if (!keys->KeyOf(QString::fromLatin1(row.section), QString::fromLatin1(row.command), key)) continue;
    const qsizetype at = KeyCell(page, row);
    if (at < 0) continue;
    changes.push_back({at, QString::fromUtf8(row.pageKey).size(),
                       key.isEmpty() ? QStringLiteral("—") : KeyText(key).toHtmlEscaped()});
  }
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.at > b.at; });
  QString out = page;
  for (const Change& c : changes) out.replace(c.at, c.length, c.text);
  return out;
}
