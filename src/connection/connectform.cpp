#include "connection/connectform.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "connection/connectionservice.h"
#include "db/connstring.h"
#include "db/drivers.h"
#include "platform/cursorguard.h"
#include "platform/settingkeys.h"
#include "platform/ui.h"

namespace {

// Item data of cbProvider: true for a data source of odbc.ini, false for a driver.
constexpr int IsDataSourceRole = Qt::UserRole + 1;

namespace keys = platform::settingkeys;

const platform::Settings::Key& serversKey() {
  static const auto key = keys::serversKey();
  return key;
}

bool toBool(const std::optional<qint32>& v, bool otherwise) { return v ? *v != 0 : otherwise; }

// The item spelled exactly as the text, if any, is made current, so that the list opens on it and
// the arrow keys move on from it; the text itself stays as it is.
void keepText(QComboBox* box, const QString& text) {
  box->setCurrentIndex(box->findText(text));
  box->setEditText(text);
}

// Adds the text in its sorted place unless an item already has it, whatever the case.
void addUnique(QComboBox* box, const QString& text) {
  if (box->findText(text, Qt::MatchFixedString) < 0) {
    int i = 0;
    while (i < box->count() && QString::compare(box->itemText(i), text, Qt::CaseInsensitive) < 0) ++i;
    box->insertItem(i, text);
  }
  keepText(box, text);
}

void setItemsKeepingText(QComboBox* box, QStringList items) {
  const QString text = box->currentText();
  items.sort(Qt::CaseInsensitive);
  box->clear();
  box->addItems(items);
  keepText(box, text);
}

// The text part of a name box. Return belongs to the dialog's default button: an inline
// completion already stands in the text as its selected tail, so there is nothing left to
// accept, and letting the line edit take Return for it would swallow the key and put the
// completer's own candidate in place of the shown text.
class TNameEdit final : public QLineEdit {
public:
  using QLineEdit::QLineEdit;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) deselect();
    QLineEdit::keyPressEvent(event);
  }
};

// An editable box of names the user typed before, kept sorted.
QComboBox* makeNameBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setLineEdit(new TNameEdit(box));
  // When editing finishes (Return, leaving the box) Qt makes the item matching the text current,
  // respelling the text as the item has it, and reports that as a pick from the list. The text
  // must stay as typed or saved (database names may differ only in case), and only a real pick
  // may refill the databases.
  QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxVisibleItems(20);
  return box;
}

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setChecked(checked);
  return c;
}

} // namespace

TConnectForm::TConnectForm(TConnectionService& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection) {
  setObjectName(QStringLiteral("ConnectForm"));
  setWindowTitle(QStringLiteral("Подключение к базе данных"));

  auto* column = new QVBoxLayout(this);
  auto label = [&](const QString& text) { column->addWidget(new QLabel(text, this)); };

  label(QStringLiteral("Провайдер"));
  cbProvider = new QComboBox(this);
  cbProvider->setObjectName(QStringLiteral("cbProvider"));
  QFont bold = cbProvider->font();
  bold.setBold(true);
  cbProvider->setFont(bold);
  cbProvider->setMaxVisibleItems(16);
  column->addWidget(cbProvider);

  label(QStringLiteral("Сервер"));
  cbServer = makeNameBox(this, "cbServer");
  MenuServer = new QMenu(this);
  mnClearList = MenuServer->addAction(QStringLiteral("Удалить все имена"));
  mnClearList->setObjectName(QStringLiteral("mnClearList"));
  // The text part of the box would show its own editing menu; the list's menu replaces it.
  cbServer->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(cbServer->lineEdit(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { MenuServer->popup(cbServer->lineEdit()->mapToGlobal(p)); });
  connect(mnClearList, &QAction::triggered, this, &TConnectForm::mnClearListClick);
  column->addWidget(cbServer);

  label(QStringLiteral("База данных"));
  cbDatabase = makeNameBox(this, "cbDatabase");
  column->addWidget(cbDatabase);

  auto* credentials = new QGroupBox(this);
  auto* cred = new QGridLayout(credentials);
  cred->addWidget(new QLabel(QStringLiteral("Пользователь"), credentials), 0, 0);
  edUserName = new QLineEdit(credentials);
  edUserName->setObjectName(QStringLiteral("edUserName"));
  cred->addWidget(edUserName, 0, 1);
  cred->addWidget(new QLabel(QStringLiteral("Пароль"), credentials), 1, 0);
  edPassword = new QLineEdit(credentials);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setEchoMode(QLineEdit::Password);
  // Qt's own mask character is a bullet; the program's is "*".
  edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  cred->addWidget(edPassword, 1, 1);
  chWinAuth = makeCheck(credentials, "chWinAuth", QStringLiteral("Windows Authentification"), keys::kWinAuth.fallback);
  cred->addWidget(chWinAuth, 2, 0, 1, 2);
  column->addWidget(credentials);

  auto* options = new QGroupBox(this);
  auto* opt = new QVBoxLayout(options);
  chLoadPrc = makeCheck(options, "chLoadPrc", QStringLiteral("Процедуры"), true);
  chLoadFun = makeCheck(options, "chLoadFun", QStringLiteral("Функции"), true);
  chLoadTable = makeCheck(options, "chLoadTable", QStringLiteral("Таблицы"), false);
  chLoadView = makeCheck(options, "chLoadView", QStringLiteral("Представления"), false);
  chLoadSys = makeCheck(options, "chLoadSys", QStringLiteral("Системные объекты"), false);
  for (QCheckBox* c : {chLoadPrc, chLoadFun, chLoadTable, chLoadView, chLoadSys}) opt->addWidget(c);
  column->addWidget(options);

  chNoLoad = makeCheck(this, "chNoLoad", QStringLiteral("Не загружать обекты, только подключение"), false);
  column->addWidget(chNoLoad);
  column->addStretch(1);

  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("Подключение"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setFont(bold);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  column->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &TConnectForm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cbServer, qOverload<int>(&QComboBox::activated), this, &TConnectForm::cbServerSelect);
  connect(chWinAuth, &QCheckBox::toggled, this, &TConnectForm::chWinAuthClick);
  connect(chNoLoad, &QCheckBox::toggled, this, &TConnectForm::chNoLoadClick);

  FillProviders();
  LoadSettings();
  chWinAuthClick();

  // The name lists may hold long names; they must not widen the dialog.
  for (QComboBox* box : {cbProvider, cbServer, cbDatabase})
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The designed size is the least; this platform's fonts may need more for the captions.
  setFixedSize(sizeHint().expandedTo(QSize(298, 479)));
}

void TConnectForm::FillProviders() {
  // The hint of an item, shown while the mouse rests on it in the open list, is the driver's
  // description.
  auto add = [this](const db::DriverInfo& d, bool isDataSource) {
    cbProvider->addItem(d.name);
    const int i = cbProvider->count() - 1;
    cbProvider->setItemData(i, d.description.isEmpty() ? d.name : d.description, Qt::ToolTipRole);
    cbProvider->setItemData(i, isDataSource, IsDataSourceRole);
  };
  for (const auto& d : db::installedDrivers()) add(d, false);
  for (const auto& d : db::dataSources()) add(d, true);
  cbProvider->setCurrentIndex(-1);
}

QString TConnectForm::ProviderName() const {
  return cbProvider->currentIndex() < 0 ? QString() : cbProvider->currentText();
}

QString TConnectForm::Describe() const {
  return QStringLiteral("%1.%2.%3 - %4")
      .arg(ProviderName(), cbServer->currentText(), cbDatabase->currentText(), edUserName->text());
}

TLoadOptions TConnectForm::LoadOptions() const {
  TLoadOptions o;
  o.LoadPrc = chLoadPrc->isChecked();
  o.LoadFun = chLoadFun->isChecked();
  o.LoadTable = chLoadTable->isChecked();
  o.LoadView = chLoadView->isChecked();
  o.LoadSys = chLoadSys->isChecked();
  return o;
}

QString TConnectForm::ServerKey(const QString& server) {
  return QString(server).replace(QLatin1Char('\\'), QStringLiteral("%/"));
}

QString TConnectForm::ServerFromKey(const QString& key) {
  return QString(key).replace(QStringLiteral("%/"), QStringLiteral("\\"));
}

void TConnectForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  cbServer->setFocus();
}

void TConnectForm::chWinAuthClick() {
  const bool on = !chWinAuth->isChecked();
  edUserName->setEnabled(on);
  edPassword->setEnabled(on);
}

void TConnectForm::chNoLoadClick() {
  const bool on = !chNoLoad->isChecked();
  for (QCheckBox* c : {chLoadPrc, chLoadFun, chLoadTable, chLoadView, chLoadSys}) c->setEnabled(on);
}

void TConnectForm::Connect() {
  if (cbProvider->currentIndex() < 0) throw std::runtime_error("Не указан провайдер.");
  if (cbServer->currentText().isEmpty()) throw std::runtime_error("Не указан SQL сервер.");
  if (cbDatabase->currentText().isEmpty()) throw std::runtime_error("Не указана база данных.");
  db::ConnectParams p;
  p.driver = cbProvider->currentText();
  p.isDataSource = cbProvider->currentData(IsDataSourceRole).toBool();
  p.server = cbServer->currentText();
  p.database = cbDatabase->currentText();
  p.user = edUserName->text();
  p.password = edPassword->text();
  p.winAuth = chWinAuth->isChecked();
  platform::CursorGuard wait(platform::CursorGuard::Sql);
  m_connection.Open(db::buildConnectionString(p), Describe());
}

void TConnectForm::btnOKClick() {
  m_connection.Close();
  try {
    Connect();
  } catch (const std::exception& e) {
    platform::showException(this, QString::fromUtf8(e.what()));
    return;
  }
  if (m_connection.IsOpen()) {
    m_connection.LoadOptions = LoadOptions();
    SaveSettings();
    accept();
  }
}

void TConnectForm::LoadSettings() {
  auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  if (!reg.hasKey(key)) return;
  if (auto v = reg.readString(key, keys::kProvider.Name()))
    cbProvider->setCurrentIndex(cbProvider->findText(*v, Qt::MatchExactly));
  if (auto v = reg.readString(key, keys::kServer.Name())) cbServer->setEditText(*v);
  if (auto v = reg.readString(key, keys::kDatabase.Name())) cbDatabase->setEditText(*v);
  if (auto v = reg.readString(key, keys::kUser.Name())) edUserName->setText(*v);
  chWinAuth->setChecked(toBool(reg.readInt(key, keys::kWinAuth.Name()), chWinAuth->isChecked()));
  const TLoadOptions options = TLoadOptions::FromSettings();
  chLoadPrc->setChecked(options.LoadPrc);
  chLoadFun->setChecked(options.LoadFun);
  chLoadTable->setChecked(options.LoadTable);
  chLoadView->setChecked(options.LoadView);
  chLoadSys->setChecked(options.LoadSys);
  if (reg.hasKey(serversKey())) {
    QStringList servers;
    for (const QString& k : reg.subKeys(serversKey())) servers << ServerFromKey(k);
    setItemsKeepingText(cbServer, servers);
    const auto current = serversKey() + QStringList{ServerKey(cbServer->currentText())};
    if (reg.hasKey(current)) setItemsKeepingText(cbDatabase, reg.valueNames(current));
  }
}

void TConnectForm::SaveSettings() {
  addUnique(cbServer, cbServer->currentText());
  addUnique(cbDatabase, cbDatabase->currentText());
  auto& reg = platform::Settings::instance();
  platform::Settings::Batch batch(reg);
  const auto key = platform::programKey();
  reg.writeString(key, keys::kProvider.Name(), ProviderName());
  reg.writeString(key, keys::kServer.Name(), cbServer->currentText());
  reg.writeString(key, keys::kDatabase.Name(), cbDatabase->currentText());
  reg.writeString(key, keys::kUser.Name(), edUserName->text());
  reg.writeInt(key, keys::kWinAuth.Name(), chWinAuth->isChecked());
  LoadOptions().Save();
  reg.writeString(serversKey() + QStringList{ServerKey(cbServer->currentText())}, cbDatabase->currentText(), QString());
}

void TConnectForm::cbServerSelect() {
  auto& reg = platform::Settings::instance();
  const auto key = serversKey() + QStringList{ServerKey(cbServer->currentText())};
  if (!reg.hasKey(key)) return;
  QStringList names = reg.valueNames(key);
  names.sort(Qt::CaseInsensitive);
  cbDatabase->clear();
  cbDatabase->addItems(names);
  cbDatabase->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

void TConnectForm::mnClearListClick() {
  cbServer->clear();
  cbServer->setEditText(QString());
  cbDatabase->clear();
  cbDatabase->setEditText(QString());
  platform::Settings::instance().deleteKey(serversKey());
}
