// The main window's "Сравнить": which two lists, reading the other one, the compare window.
#include <QWindow>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "common/userkeys.h"
#include "compare/sideload.h"
#include "compareform/compareform.h"
#include "editor/editform.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

// A frozen window or no list shown does nothing. With a file list shown and a connection open, the
// user chooses: Yes compares with the server (an empty name passed on), No goes on to pick another
// file, Cancel stops. In every other case (a server list shown, or a file list with no connection)
// a file is asked for at once.
void TMainForm::actCompareExecute() {
  using Source = TCataloguePanel::TListSource;
  const Source source = CataloguePanel->ListSource();
  if (m_frozen || source == Source::None) return;
  if (source == Source::File && Connection.IsOpen()) {
    const auto answer = platform::ui().message(
        this, QStringLiteral("Сравнить"),
        QStringLiteral("Сравнить список из файла с подключённой базой данных?\r\n«Нет» — выбрать другой файл."),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Yes) {
      CompareShownWith(QString());
      return;
    }
  }
  // An empty name is a cancelled dialog, and then nothing is compared.
  const QString fileName = platform::ui().openFileName(this, QStringLiteral("Сравнить со списком из файла"), QString(),
                                                       QStringLiteral("Список объектов БД (*.dbl);;Все файлы (*.*)"));
  if (!fileName.isEmpty()) CompareShownWith(fileName);
}

// Builds the shown side from the panel's current list and the other side from the server (empty
// fileName) or the named file. On a failed or stopped read the user is told and nullptr comes
// back. The new form owns both sides.
TCompareForm* TMainForm::CompareShownWith(const QString& fileName) {
  const bool shownFile = CataloguePanel->ListSource() == TCataloguePanel::TListSource::File;
  auto shown = std::make_unique<TCompareSide>();
  if (shownFile) {
    shown->CopyFrom(Catalogue.PrcList);
    shown->Caption = CataloguePanel->ListFile();
    // A file list carries no dialect of its own here, so it is guessed from its entries.
    shown->Dialect = TCompareSide::GuessDialect(shown->List);
  } else {
    TakeSideServer(*shown, Catalogue.PrcList, Connection.Caption(), Connection.DB.dialect().kind());
  }
  std::unique_ptr<TCompareSide> other;
  if (fileName.isEmpty()) {
    other = ReadServerSide();
    if (!other) return nullptr;
  } else {
    other = std::make_unique<TCompareSide>();
    try {
      // The guard lives inside the try, so the wait cursor is gone before the error box shows.
      platform::CursorGuard wait;
      LoadSideFile(*other, fileName);
    } catch (const std::exception& e) {
      platform::showError(this, QStringLiteral("Ошибка при загрузке файла:"), QString::fromUtf8(e.what()));
      return nullptr;
    }
  }
  // A file is what was; the database is what is. Of two files the one chosen now is the older.
  const bool otherFirst = !fileName.isEmpty();
  auto* form = otherFirst ? new TCompareForm(std::move(other), std::move(shown), this)
                          : new TCompareForm(std::move(shown), std::move(other), this);
  // The look and the user's keys are taken from the editor once, when the form is made.
  form->SetLook(EditForm->EditorFont(), EditForm->EditorColor());
  if (EditShared.Keys) EditShared.Keys->Apply(form->Commands());
  form->show();
  form->raise();
  // As with the tables window: activateWindow() does nothing while this window is active.
  if (QWindow* window = form->windowHandle()) window->requestActivate();
  return form;
}

// Reads into a catalogue of its own, so the panel's list and dictionary stay as they are. Returns
// nullptr when there is no connection, on a stop (an information box) or on a failure (an error
// box).
std::unique_ptr<TCompareSide> TMainForm::ReadServerSide() {
  if (!Connection.CheckConnect(this)) return nullptr;
  TCatalogue other;
  TCatalogueLoad::TOutcome outcome;
  {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    outcome = CatalogueLoad.ReadServerInto(other);
    // Runs after the read whatever its outcome, still under the SQL cursor.
    CataloguePanel->ShowStatusBarInfo();
  }
  if (outcome.Kind == TCatalogueLoad::TOutcome::Stopped) {
    platform::ui().message(this, QStringLiteral("Загрузка"), QStringLiteral("Загрузка прервана пользователем."),
                           QMessageBox::Information);
    return nullptr;
  }
  if (outcome.Kind == TCatalogueLoad::TOutcome::Failed) {
    platform::showError(this, QStringLiteral("Ошибка при загрузке объектов базы данных:"), outcome.Error);
    return nullptr;
  }
  auto side = std::make_unique<TCompareSide>();
  TakeSideServer(*side, other.PrcList, Connection.Caption(), Connection.DB.dialect().kind());
  return side;
}
