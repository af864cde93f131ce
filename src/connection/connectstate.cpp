// How the main window follows its connection: the connect action, the captions, the lamp,
// the enabled actions and the connection test run before every catalogue query.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/mainform.h"
#include "common/statuspanels.h"
#include "connection/connectform.h"
#include "db/dialect.h"
#include "editor/editform.h"
#include "platform/cursorguard.h"
#include "platform/ui.h"

void TMainForm::actConnectExecute() {
  // While any query runs, the dialog is not shown and the connection stays as it is.
  if (IsActiveQuery()) {
    platform::ui().message(this, QStringLiteral("Подключение"),
                           QStringLiteral("Необходимо дождаться завершения всех запросов."),
                           QMessageBox::Information);
    return;
  }
  // The catalogue loads only when the dialog was accepted and its no-load box is clear; the
  // refresh below runs either way, also after Cancel.
  if (platform::ui().exec(ConnectForm) == QDialog::Accepted && !ConnectForm->chNoLoad->isChecked())
    LoadObjList();
  OnConnectStateChanged();
}

bool TMainForm::ConnectWith(const QString& connectionString) {
  try {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    DB.close();
    DB.open(connectionString);
  } catch (const std::exception& e) {
    OnConnectStateChanged();
    platform::showException(this, QString::fromUtf8(e.what()));
    return false;
  }
  // The catalogue is loaded first, then the captions and actions follow the new connection.
  LoadObjList();
  OnConnectStateChanged();
  return true;
}

void TMainForm::OnConnectStateChanged() {
  QString caption = QStringLiteral("Tarvenix");
  const bool connected = DB.isOpen();
  if (connected) {
    try {
      platform::CursorGuard wait(platform::CursorGuard::Sql);
      const auto rows = DB.query(DB.dialect().connectionQuery());
      // Fewer than three columns would make r[2] out of range; throwing sends this case to the
      // caption from the dialog.
      if (rows.isEmpty() || rows.first().size() < 3) throw std::runtime_error("no connection parameters");
      const auto& r = rows.first();
      caption = QStringLiteral("%1.%2 (%3)").arg(r[1].toString(), r[0].toString(), r[2].toString());
    } catch (const std::exception&) {
      // Not worth a box: the dialog's own texts name the connection well enough.
      caption = QStringLiteral("%1.%2.%3 - %4")
                    .arg(ConnectForm->ProviderName(), ConnectForm->cbServer->currentText(),
                         ConnectForm->cbDatabase->currentText(), ConnectForm->edUserName->text());
    }
  }
  setWindowTitle(caption);
  MainStatusBar->update();

  actRefresh->setEnabled(connected);
  mnReloadInfo->setEnabled(connected);
  EditForm->actReloadInDB->setEnabled(connected);
  platform::setApplicationTitle(caption);
  // Each edit window's run and live-query actions follow the connection, and its caption is remade
  // from it.
  for (TEditForm* f : EditForms()) {
    f->actSQLExecute->setEnabled(connected);
    f->actLiveQuery->setEnabled(connected);
    f->MakeCaption();
    // A window's own session belongs to the connection it was opened from.
    f->DropSession();
  }
}

// Same test as the service's: a failed test closes DB, refreshes every window to the closed state
// and reports, all boxed over the main window.
bool TMainForm::CheckConnect() {
  if (!DB.isOpen()) return false;
  try {
    platform::CursorGuard wait(platform::CursorGuard::Sql);
    DB.execute(DB.dialect().connectionTest());
    return true;
  } catch (const std::exception&) {
    DB.close();
    OnConnectStateChanged();
    platform::ui().message(this, QStringLiteral("Соединение"),
                           QStringLiteral("Соединение с базой данных отсутствует."), QMessageBox::Critical);
    return false;
  }
}
