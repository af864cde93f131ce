#include "editor/editform.h"

#include <QAction>
#include <QApplication>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include "platform/ui.h"
#include "results/process.h"

TEditForm::TEditForm(QWidget* owner, bool docked) : QMainWindow(owner), m_docked(docked) {
  if (docked) {
    setObjectName(QStringLiteral("EditForm"));
    setWindowFlags(Qt::Widget);
  } else {
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
  }
  SynEdit = new QsciScintilla(this);
  SynEdit->setObjectName(QStringLiteral("SynEdit"));
  SynEdit->setUtf8(true);
  QFont font(QStringLiteral("Courier New"));
  font.setPixelSize(16);
  SetEditorFont(font);
  SetEditorColor(QColor(0xFF, 0xFF, 0x80));
  setCentralWidget(SynEdit);

  actSQLExecute = new QAction(QStringLiteral("Выполнить запрос"), this);
  actSQLExecute->setObjectName(QStringLiteral("actSQLExecute"));
  actSQLExecute->setToolTip(QStringLiteral("Выполнить запрос (Ctrl+E)"));
  actSQLExecute->setEnabled(false);
  actLiveQuery = new QAction(QStringLiteral("Живой запрос"), this);
  actLiveQuery->setObjectName(QStringLiteral("actLiveQuery"));
  actLiveQuery->setEnabled(false);
  actReloadInDB = new QAction(QStringLiteral("Перечитать из БД"), this);
  actReloadInDB->setObjectName(QStringLiteral("actReloadInDB"));
  actReloadInDB->setEnabled(false);
  MakeCaption();
}

TEditForm::~TEditForm() = default;

QColor TEditForm::EditorColor() const { return SynEdit->paper(); }

void TEditForm::SetEditorColor(const QColor& color) {
  SynEdit->setPaper(color);
  SynEdit->SendScintilla(QsciScintilla::SCI_STYLESETBACK, QsciScintilla::STYLE_DEFAULT, color);
}

QFont TEditForm::EditorFont() const { return SynEdit->font(); }

void TEditForm::SetEditorFont(const QFont& font) {
  SynEdit->setFont(font);
}

void TEditForm::MakeCaption() {
  const QString base = platform::applicationTitle();
  setWindowTitle(FileName.isEmpty() ? base : base + " - " + FileName);
}

void TEditForm::StopProcess() {
  if (Process) Process->Stop();
}
