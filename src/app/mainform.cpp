#include "app/mainform.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdlib>

#include "catalogue/cataloguepanel.h"
#include "common/colors.h"
#include "common/eventpump.h"
#include "connection/connectform.h"
#include "editor/editform.h"
#include "editor/editshared.h"
#include "editor/objlistform.h"
#include "editor/synedit.h"
#include "platform/settingkeys.h"
#include "platform/ui.h"
#include "results/resultpanel.h"
#include "results/tabledata.h"
#include "tables/tableform.h"
#include "viewer/viewcellform.h"

void (*TMainForm::ForcedExit)(int) = [](int code) { std::_Exit(code); };

namespace keys = platform::settingkeys;

TMainForm::TMainForm(history::Recorder* recorder, QWidget* parent) : QMainWindow(parent) {
  EditShared.Recorder = recorder;
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tarvenix"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);
  resize(1284, 761);

  CreateCommands();
  CreateMenus();
  CreateToolBar();

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("Splitter"));
  CataloguePanel = new TCataloguePanel(CatalogueLoad, Connection, splitter);
  auto* panelEdit = new QWidget(splitter);
  panelEdit->setObjectName(QStringLiteral("PanelEdit"));
  auto* editLayout = new QVBoxLayout(panelEdit);
  editLayout->setContentsMargins(0, 0, 0, 0);
  splitter->addWidget(CataloguePanel);
  splitter->addWidget(panelEdit);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({529, 1284 - 529});
  setCentralWidget(splitter);

  // The long-lived windows, in the order the rest of the program expects them.
  ConnectForm = new TConnectForm(Connection, this);
  EditForm = new TEditForm(Connection, this, true, &EditShared);
  EditShared.SetTemplatesOwner(EditForm);
  ViewCellForm = new TViewCellForm(this);
  ObjListForm = new TObjListForm(Catalogue, this);
  EditShared.SetCompletion(ObjListForm);
  TableForm = new TTableForm(CatalogueLoad, Connection, this);
  CreateWindowList();
  WireResults(EditForm);
  editLayout->addWidget(EditForm);
  WireCatalogue();
  WireTables();
  connect(&Connection, &TConnectionService::Changed, this, &TMainForm::ConnectionChanged);
}

TMainForm::~TMainForm() {
  // The windows and panels use the connection service and the catalogue, members that go
  // before QWidget's destructor would free the child widgets: they go first, telling this
  // window nothing more as they go.
  CataloguePanel->disconnect(this);
  delete CataloguePanel;
  delete ObjListForm;
  delete TableForm;
  qDeleteAll(EditForms());
  delete ConnectForm;
}

void TMainForm::WireCatalogue() {
  TCataloguePanel* panel = CataloguePanel;
  // Names dragged from the docked window's editor may be dropped on the name box.
  panel->NameDropSource = EditForm->SynEdit;
  connect(panel, &TCataloguePanel::FocusChanged, this, [this](TPrcInfo* left, TPrcInfo* current) {
    // The caret line of the entry being left is where the preview returns to it.
    if (left) left->Line = EditForm->SynEdit->CaretLine() + 1;
    ShowDefinition(current);
  });
  connect(panel, &TCataloguePanel::OpenRequested, this, &TMainForm::mnNewEditClick);
  connect(panel, &TCataloguePanel::EntryChanged, this, &TMainForm::ShowDefinition);
  connect(panel, &TCataloguePanel::Cleared, this, [this] {
    // Before the catalogue lets go of its entries.
    ObjListForm->SetRowCounts(0, 0);
    ShowDefinition(nullptr);
    m_hasTables = false;
    m_commands->Update();
  });
  connect(&CatalogueLoad, &TCatalogueLoad::FreezeRequested, this, &TMainForm::FreezeForm);
  connect(panel, &TCataloguePanel::RunCodeBuilt, this, &TMainForm::NewEditFormWithText);
  // After the panel has shown the tree (it heard Loaded first).
  connect(&CatalogueLoad, &TCatalogueLoad::Loaded, this, [this](bool empty) {
    ObjListForm->SetRowCounts(int(Catalogue.TableList.size()), int(Catalogue.PrcList.size()));
    // The tables window comes forward, with the focus, when the load found tables and
    // nothing for the tree.
    if (empty && !Catalogue.TableList.empty()) {
      actShowTablesExecute();
      return;
    }
    TableForm->hide();
    if (empty) EditForm->SynEdit->setFocus();
  });
  connect(EditForm, &TEditForm::ReloadRequested, panel, &TCataloguePanel::ReloadFocused);
  // The docked window's commands that reach the catalogue, and the filter's text for its
  // search box.
  connect(EditForm, &TEditForm::FilterRequested, panel, &TCataloguePanel::MakeFilter);
  connect(EditForm, &TEditForm::FindSelectedNodeRequested, panel, &TCataloguePanel::FindSelectedNode);
  connect(EditForm, &TEditForm::ObjRunCodeRequested, panel, &TCataloguePanel::ShowObjRunCode);
  connect(panel, &TCataloguePanel::SearchTextChosen, EditForm, &TEditForm::SetSearchText);
  // "Сравнить" needs a list shown.
  connect(panel, &TCataloguePanel::ListSourceChanged, this, [this] { m_commands->Update(); });
}

QList<TEditForm*> TMainForm::EditForms() const {
  QList<TEditForm*> forms;
  if (EditForm) forms << EditForm;
  for (TEditForm* f : findChildren<TEditForm*>(Qt::FindDirectChildrenOnly))
    if (f != EditForm) forms << f;
  return forms;
}

bool TMainForm::IsActiveQuery() const {
  for (TEditForm* f : EditForms())
    if (f->IsRunning()) return true;
  return false;
}

void TMainForm::LoadGlobalSettings() {
  auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  if (!reg.hasKey(key)) return;
  if (auto color = reg.readInt(key, keys::kEditorColor.Name())) EditForm->SetEditorColor(ColorFromNumber(*color));
  QFont font = EditForm->EditorFont();
  if (auto name = reg.readString(key, keys::kEditorFontName.Name())) font.setFamily(*name);
  if (auto size = reg.readInt(key, keys::kEditorFontSize.Name()); size && *size > 0) font.setPointSize(*size);
  EditForm->SetEditorFont(font);
}

void TMainForm::SaveGlobalSettings() {
  auto& reg = platform::Settings::instance();
  const auto key = platform::programKey();
  platform::Settings::Batch batch(reg);
  const QFont font = EditForm->EditorFont();
  reg.writeInt(key, keys::kEditorColor.Name(), ColorToNumber(EditForm->EditorColor()));
  reg.writeString(key, keys::kEditorFontName.Name(), font.family());
  reg.writeInt(key, keys::kEditorFontSize.Name(),
               font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / 96.0));
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!m_settingsLoaded) {
    m_settingsLoaded = true;
    LoadGlobalSettings();
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (m_frozen) {
    event->ignore();
    return;
  }
  if (platform::ui().message(this, QStringLiteral("Tarvenix"), QStringLiteral("Закрыть программу?"),
                             QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    event->ignore();
    return;
  }
  if (!AskToSaveAll()) {
    event->ignore();
    return;
  }
  SaveGlobalSettings();
  if (IsActiveQuery()) StopQueriesAtExit();
  event->accept();
  // Query windows are top-level windows of their own; they end with the program.
  for (TEditForm* f : EditForms())
    if (f != EditForm) f->hide();
  TableForm->hide();
}

bool TMainForm::AskToSaveAll() {
  QList<TEditForm*> unsaved;
  for (TEditForm* f : EditForms())
    if (f->HasUnsavedText()) unsaved << f;
  if (unsaved.isEmpty()) return true;
  QStringList names;
  for (TEditForm* f : unsaved) names << f->GetFileDescr();
  const auto answer = platform::ui().message(
      this, QStringLiteral("Выход"),
      QStringLiteral("Не сохранены изменения в окнах:\r\n%1\r\nСохранить их?").arg(names.join(QStringLiteral("\r\n"))),
      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::No) return true;
  if (answer != QMessageBox::Yes) return false;
  // Each window is saved in turn; one that is not (the user cancelled its file name, or the
  // save failed) keeps the program open.
  for (TEditForm* f : unsaved) {
    f->Save();
    if (f->HasUnsavedText()) return false;
  }
  return true;
}

void TMainForm::StopQueriesAtExit() {
  for (TEditForm* f : EditForms()) f->StopProcess();
  // The workers hand their steps to this thread, so keep serving events while waiting.
  QElapsedTimer t;
  t.start();
  while (IsActiveQuery() && t.elapsed() < 1000) ServePendingEvents(50);
  if (!IsActiveQuery()) return;
  platform::ui().message(this, QStringLiteral("Выход"),
                         QStringLiteral("Невозможно прервать соединение. Программа будет завершена аварийно."),
                         QMessageBox::Warning);
  ForcedExit(0);
}

void TMainForm::actNewExecute() {
  TEditForm* form = NewEditForm();
  form->ShowStatusBarInfo();
  form->show();
}

void TMainForm::WireResults(TEditForm* form) {
  // Enter or a double click in any grid shows the value in the one viewer.
  connect(form->Panel, &TResultPanel::ViewCellRequested, ViewCellForm, &TViewCellForm::ShowCell);
  // Enter in a plan view shows the plan's text there, laid out.
  connect(form->Panel, &TResultPanel::PlanTextRequested, ViewCellForm, &TViewCellForm::ShowDocument);
}

TEditForm* TMainForm::NewEditFormWithText(const QString& text) {
  TEditForm* form = NewEditForm();
  form->SynEdit->SetUtf8Text(text.toUtf8());
  form->ShowStatusBarInfo();
  form->show();
  return form;
}

TEditForm* TMainForm::NewEditForm() {
  // The window follows the connection by itself.
  auto* form = new TEditForm(Connection, this, false, &EditShared);
  form->CopyLookFrom(EditForm);
  connect(form, &TEditForm::ObjRunCodeRequested, CataloguePanel, &TCataloguePanel::ShowObjRunCode);
  WireResults(form);
  return form;
}

TEditForm* TMainForm::OpenInQueryWindow(const QString& fileName) {
  TEditForm* form = NewEditForm();
  if (!form->OpenFile(fileName)) {
    delete form;
    return nullptr;
  }
  form->show();
  return form;
}

void TMainForm::ShowDefinition(TPrcInfo* info) {
  // What the user typed into the preview is not replaced unasked; kept, it stays in view.
  if (!EditForm->AskToSave()) return;
  EditForm->ShowDefinition(info);
  // The caret line the entry had when the tree's focus last left it (kept by the tree).
  if (info && info->Line != 0) EditForm->SynEdit->CaretToLineCentred(info->Line - 1);
}

void TMainForm::mnNewEditClick() {
  TPrcInfo* info = CataloguePanel->FocusedPrcInfo();
  if (!info) return;
  TEditForm* form = NewEditForm();
  form->ShowDefinition(info);
  form->show();
}

void TMainForm::WireTables() {
  // The tables window shows the list by itself (it heard TablesLoaded first).
  connect(&CatalogueLoad, &TCatalogueLoad::TablesLoaded, this, [this] {
    m_hasTables = !Catalogue.TableList.empty();
    m_commands->Update();
  });
  // The panel says Cleared before it frees the list.
  connect(CataloguePanel, &TCataloguePanel::Cleared, TableForm, &TTableForm::ClearContent);
  connect(TableForm, &TTableForm::RunRequested, this,
          [this](const QString& sql) { NewEditFormWithText(sql)->RunQuery(sql); });
  connect(TableForm, &TTableForm::DefinitionShown, this, &TMainForm::NewEditFormWithText);
  // The data side's fetch holds DB aside: nothing else of the main window may use it then.
  connect(TableForm->TableData, &TTableData::FreezeRequested, this, &TMainForm::FreezeForm);
}

void TMainForm::actShowTablesExecute() {
  if (TableForm->isMinimized()) TableForm->showNormal();
  else
    TableForm->show();
  TableForm->raise();
  // activateWindow() takes a window whose transient parent (this one) is active for active
  // already and does nothing; the window itself is asked.
  if (QWindow* window = TableForm->windowHandle()) window->requestActivate();
}

void TMainForm::actConnectExecute() {
  if (IsActiveQuery()) {
    platform::ui().message(this, QStringLiteral("Подключение"),
                           QStringLiteral("Необходимо дождаться завершения всех запросов."), QMessageBox::Information);
    return;
  }
  if (platform::ui().exec(ConnectForm) == QDialog::Accepted && !ConnectForm->chNoLoad->isChecked()) LoadObjList();
  Connection.OnConnectStateChanged();
}

bool TMainForm::ConnectWith(const QString& connectionString) {
  try {
    Connection.Open(connectionString, ConnectForm->Describe());
  } catch (const std::exception& e) {
    Connection.OnConnectStateChanged();
    platform::showException(this, QString::fromUtf8(e.what()));
    return false;
  }
  LoadObjList();
  Connection.OnConnectStateChanged();
  return true;
}

void TMainForm::ConnectionChanged() {
  setWindowTitle(Connection.Caption());
  m_commands->Update();
}

void TMainForm::LoadObjList() { CataloguePanel->LoadObjList(); }
bool TMainForm::LoadFromFile(const QString& FileName) { return CataloguePanel->LoadFromFile(FileName); }
