#pragma once
// The connection dialog: driver, server, database, credentials and what the catalogue loads.
// OK opens the program's connection and, on success, remembers the choices.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TConnectionService;
struct TLoadOptions;

class TConnectForm : public QDialog {
  Q_OBJECT
public:
  TConnectForm(TConnectionService& connection, QWidget* parent);

  QComboBox* cbProvider = nullptr;
  QComboBox* cbServer = nullptr;
  QComboBox* cbDatabase = nullptr;
  QLineEdit* edUserName = nullptr;
  QLineEdit* edPassword = nullptr;
  QCheckBox* chWinAuth = nullptr;
  QCheckBox* chLoadPrc = nullptr;
  QCheckBox* chLoadFun = nullptr;
  QCheckBox* chLoadTable = nullptr;
  QCheckBox* chLoadView = nullptr;
  QCheckBox* chLoadSys = nullptr;
  QCheckBox* chNoLoad = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QMenu* MenuServer = nullptr;
  QAction* mnClearList = nullptr;

  // Fails with the reason when an input is missing or the driver refuses the connection.
  void Connect();
  void LoadSettings();
  void SaveSettings();

  void btnOKClick();
  void cbServerSelect();
  void chWinAuthClick();
  void chNoLoadClick();
  void mnClearListClick();

  // The driver or data source chosen in cbProvider; empty when none is.
  QString ProviderName() const;
  // The connection as the dialog's fields name it: provider.server.database - user.
  QString Describe() const;
  // The load options as the check boxes show them.
  TLoadOptions LoadOptions() const;

  // A server name as a key name: every "\" written as "%/", and back.
  static QString ServerKey(const QString& server);
  static QString ServerFromKey(const QString& key);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FillProviders();
  TConnectionService& m_connection;
};
