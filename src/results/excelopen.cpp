/*
 * Reserves a unique .xlsx name in the temporary folder, lets ExportToExcel fill that file, then
 * hands it to the desktop. Export and open failures are collected into one text and shown once,
 * after the wait cursor is gone, because its guard ends with the inner scope.
 */
#include "results/excelopen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include "platform/cursorguard.h"
#include "platform/ui.h"

void ExportAndOpen(QWidget* parent, const std::vector<TExportBlock>& blocks) {
  QString error, fileName;
  {
    platform::CursorGuard wait;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/Tarvenix-XXXXXX.xlsx"));
    // The file must outlive this object: the export rewrites it by name, and the desktop
    // application opens it afterwards.
    file.setAutoRemove(false);
    if (file.open()) {
      fileName = file.fileName();
      file.close();
      try {
        ExportToExcel(blocks, fileName);
      } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
      }
    } else {
      error = QStringLiteral("Не удалось создать файл в папке %1: %2").arg(QDir::tempPath(), file.errorString());
    }
  }
  if (!fileName.isEmpty()) {
    // A workbook that could not be written at all is no use to anybody.
    if (QFileInfo(fileName).size() == 0) QFile::remove(fileName);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
      error += (error.isEmpty() ? QString() : QStringLiteral("\n")) +
               QStringLiteral("Не удалось открыть книгу %1: нет приложения для таких файлов.").arg(fileName);
  }
  if (!error.isEmpty()) platform::showException(parent, error);
}
