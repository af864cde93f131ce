// The main window's "Сравнить": which two lists, reading the other one, the compare window.
#include <QApplication>
#include <QWindow>

#include "app/mainform.h"
#include "catalogue/cataloguepanel.h"
#include "common/statuspanels.h"
#include "compare/sideload.h"
#include "compareform/compareform.h"
#include "editor/editform.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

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
  const QString fileName = platform::ui().openFileName(this, QStringLiteral("Сравнить со списком из файла"), QString(),
                                                       QStringLiteral("Список объектов БД (*.dbl);;Все файлы (*.*)"));
  if (!fileName.isEmpty()) CompareShownWith(fileName);
}

TCompareForm* TMainForm::CompareShownWith(const QString& fileName) {
  const bool shownFile = CataloguePanel->ListSource() == TCataloguePanel::TListSource::File;
  auto shown = std::make_unique<TCompareSide>();
  if (shownFile) {
    shown->CopyFrom(Catalogue.PrcList);
    shown->Caption = CataloguePanel->ListFile();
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
  form->SetLook(EditForm->EditorFont(), EditForm->EditorColor());
  form->show();
  form->raise();
  // As with the tables window: activateWindow() does nothing while this window is active.
  if (QWindow* window = form->windowHandle()) window->requestActivate();
  return form;
}

std::unique_ptr<TCompareSide> TMainForm::ReadServerSide() {
  if (!Connection.CheckConnect(this)) return nullptr;
  TCatalogue other;
  // Runs aside while this window paints and takes Esc, as the catalogue's own load does.
  other.Blocking = Catalogue.Blocking;
  Catalogue.FStopLoading = false;
  StatusPanels* status = CataloguePanel->MainStatusBar;
  QString error;
  {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    FreezeForm(true);
    status->setPanelText(1, QStringLiteral("Получение списка объектов из БД..."));
    status->repaint();
    try {
      other.Load(Connection.DB, Connection.LoadOptions.Kinds(), [&](qsizetype count) {
        status->setPanelText(1, QStringLiteral("Загружено объектов: %1").arg(count));
        QApplication::processEvents();
        // Esc reaches the main catalogue's stop; this load ends at the next row.
        other.FStopLoading = Catalogue.FStopLoading;
      });
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
      if (error.isEmpty()) error = QStringLiteral(" ");
    }
    FreezeForm(false);
    CataloguePanel->ShowStatusBarInfo();
  }
  if (Catalogue.FStopLoading) {
    platform::ui().message(this, QStringLiteral("Загрузка"), QStringLiteral("Загрузка прервана пользователем."),
                           QMessageBox::Information);
    return nullptr;
  }
  if (!error.isEmpty()) {
    platform::showError(this, QStringLiteral("Ошибка при загрузке объектов базы данных:"), error);
    return nullptr;
  }
  auto side = std::make_unique<TCompareSide>();
  TakeSideServer(*side, other.PrcList, Connection.Caption(), Connection.DB.dialect().kind());
  return side;
}
