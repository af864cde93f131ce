#pragma once
// Templates: pieces of SQL kept in a folder of the user's and pasted into a query window
// from a popup list. The list file template.sql holds one entry a line (CR LF); a line that
// begins with "[FILE]" names a file template, whose text is the SQL file of that name with
// ".sql" in the same folder; any other line is itself the text.
#include <QList>
#include <QString>
#include <QWidget>

#include "editor/sqlfile.h"

class QListWidget;
class TEditForm;

struct TemplateEntry {
  QString text; // the line, or the name of a file template
  bool isFile = false;
  bool operator==(const TemplateEntry&) const = default;
};

namespace templates {

// The folder, always ending with a separator: Templates/Default/ under the user's data
// folder (the program's own folder is not writable on this platform).
QString Folder();
QString ListPath();

// The entries of a list file's text (UTF-8, lines broken by CR LF, LF or CR).
QList<TemplateEntry> Parse(const QByteArray& utf8);
// Whether a name stays a plain file name inside the folder: no separators, no "..", not empty.
bool IsSafeName(const QString& name);

// Reads the list; a list that does not exist or cannot be read is empty.
QList<TemplateEntry> Load();
// Appends one line to the list in the encoding it was read in (a new list is UTF-8 without
// a mark), through a temporary file and a rename. Throws sqlfile::Error.
void AppendLine(const QString& line);
// The text of a file template: its lines each followed by eol. Throws sqlfile::Error.
QString FileText(const QString& name, const QString& eol);

} // namespace templates

// The popup list of templates: borderless, on top, cream, and gone once it loses the
// activation. One serves every query window; the window that opens it gets the choice.
class TTemplForm : public QWidget {
  Q_OBJECT
public:
  explicit TTemplForm(QWidget* parent = nullptr);

  QListWidget* lbTempl = nullptr;
  TEditForm* CallingForm = nullptr;

  // Reads the list file again and sizes the popup's width to the widest entry.
  void LoadTemple();
  bool IsEmpty() const;
  // Opens at a screen point for the window; nothing when the list is empty.
  void Popup(TEditForm* form, const QPoint& at);
  // Inserts the selected template into the calling window's editor and closes.
  void MakeChoice();
  // Saves the text as a file template under name and lists it; false (reported) on failure.
  bool SaveTempl(const QByteArray& utf8, sqlfile::Format format, const QString& AFileName);
  // Appends a one-line template; false (reported) on failure.
  bool SaveTempl(const QString& AText);

  QList<TemplateEntry> Entries;

protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
