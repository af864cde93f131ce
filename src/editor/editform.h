#pragma once
// The query window: an SQL editor over a result panel. The first instance, EditForm, lives
// docked in the main window and previews the focused catalogue entry.
#include <QMainWindow>

class QAction;
class QsciScintilla;
class TProcess;

class TEditForm : public QMainWindow {
  Q_OBJECT
public:
  // docked: the first query window, which lives inside the main window's right panel.
  explicit TEditForm(QWidget* owner, bool docked = false);
  ~TEditForm() override;

  QsciScintilla* SynEdit = nullptr;
  // The running query thread; null while the window is idle.
  TProcess* Process = nullptr;
  QString FileName;

  QAction* actSQLExecute = nullptr;
  QAction* actLiveQuery = nullptr;
  QAction* actReloadInDB = nullptr;

  bool IsDocked() const { return m_docked; }

  QColor EditorColor() const;
  void SetEditorColor(const QColor& color);
  QFont EditorFont() const;
  void SetEditorFont(const QFont& font);

  // Renews the window's caption from its file and the connection.
  void MakeCaption();
  // Asks the running query, if any, to stop.
  void StopProcess();

  // --- result panel and runs (results/); keep this block together ---
  // --- end of result panel block ---

private:
  bool m_docked;
};
