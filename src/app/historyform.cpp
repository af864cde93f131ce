/*
 * The history browser. The filter widgets build a history::Filter, which Search hands to
 * THistoryModel::Reset along with the store, opened on first need. The current row's run is loaded
 * by ShowSelected into the text pane and the statements table. Typing in the words box searches
 * after a pause; the other filters search at once. The list's commands come from a TCommandTable,
 * and a push button mirrors each of them. When the store cannot be opened, the status label tells
 * why, and the model is reset with a null store.
 */
#include "app/historyform.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include "app/historymodel.h"
#include "common/commands.h"
#include "editor/synedit.h"
#include "history/figures.h"
#include "history/store.h"
#include "platform/ui.h"

namespace {

// Every keystroke restarts the single-shot timer, so a search runs 250 ms after the last key.
constexpr int kTypingPauseMs = 250;
const QString kCaption = QStringLiteral("История запросов");

// Item 0 is the "any" entry. Search treats index 0 as no filter, and FillChoices never removes
// that item.
QComboBox* Choice(QWidget* parent, const QString& name, const QString& any) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->addItem(any);
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return box;
}

} // namespace

THistoryForm::THistoryForm(const QString& path, QWidget* parent) : QWidget(parent, Qt::Window), m_path(path) {
  setObjectName(QStringLiteral("HistoryForm"));
  setWindowTitle(kCaption);
  resize(1000, 650);

  edWords = new QLineEdit(this);
  edWords->setObjectName(QStringLiteral("edWords"));
  edWords->setPlaceholderText(QStringLiteral("Слова текста"));
  edWords->setClearButtonEnabled(true);
  chFrom = new QCheckBox(QStringLiteral("с"), this);
  // The dates stay disabled until their check boxes are ticked; they start a week back and today.
  edFrom = new QDateEdit(QDate::currentDate().addDays(-7), this);
  chTo = new QCheckBox(QStringLiteral("по"), this);
  edTo = new QDateEdit(QDate::currentDate(), this);
  for (QDateEdit* e : {edFrom, edTo}) {
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setEnabled(false);
  }
  cbServer = Choice(this, QStringLiteral("cbServer"), QStringLiteral("Все серверы"));
  cbDatabase = Choice(this, QStringLiteral("cbDatabase"), QStringLiteral("Все базы"));
  cbOutcome = Choice(this, QStringLiteral("cbOutcome"), QStringLiteral("Любой итог"));
  for (history::Outcome o : {history::Outcome::Done, history::Outcome::Error, history::Outcome::Stopped})
    cbOutcome->addItem(history::OutcomeText(o), int(o));

  auto* filters = new QHBoxLayout;
  filters->addWidget(edWords, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{chFrom, edFrom, chTo, edTo, cbServer, cbDatabase, cbOutcome})
    filters->addWidget(w);

  m_model = new THistoryModel(this);
  List = new QTableView(this);
  List->setObjectName(QStringLiteral("List"));
  List->setModel(m_model);
  List->setSelectionBehavior(QAbstractItemView::SelectRows);
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List->setWordWrap(false);
  List->verticalHeader()->hide();
  List->verticalHeader()->setDefaultSectionSize(List->fontMetrics().height() + 4);
  List->horizontalHeader()->setStretchLastSection(true);
  List->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The start is read whole; a start cut short tells nothing.
  const QString widest = THistoryModel::StartedText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)));
  // The width of a fixed sample start time, plus two average characters of padding.
  List->setColumnWidth(0, List->fontMetrics().horizontalAdvance(widest) + 2 * List->fontMetrics().averageCharWidth());

  Text = new TSynEdit(this);
  Text->setObjectName(QStringLiteral("Text"));
  Text->setReadOnly(true);
  Statements = new QTreeWidget(this);
  Statements->setObjectName(QStringLiteral("Statements"));
  Statements->setRootIsDecorated(false);
  Statements->setHeaderLabels({QStringLiteral("№"), QStringLiteral("Строк"), QStringLiteral("Время"),
                               QStringLiteral("Итог"), QStringLiteral("Ошибка")});

  auto* lower = new QSplitter(Qt::Horizontal, this);
  lower->addWidget(Text);
  lower->addWidget(Statements);
  lower->setStretchFactor(0, 3);
  lower->setStretchFactor(1, 2);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(List);
  split->addWidget(lower);

  // The list's keys: Enter in the words box searches, Del there deletes a character.
  auto command = [this](const char* name, const QString& caption, QKeySequence key, void (THistoryForm::*run)()) {
    TCommand c;
    c.name = name;
    c.caption = caption;
    c.key = key;
    c.run = [this, run] { (this->*run)(); };
    c.in = List;
    // A command without a key works anywhere in the window. A keyed one works only while the list
    // has the focus, so Enter and Delete in the words box stay the box's own.
    c.context = key.isEmpty() ? Qt::WindowShortcut : Qt::WidgetShortcut;
    return c;
  };
  std::vector<TCommand> all;
  all.push_back(command("actOpen", QStringLiteral("Открыть в окне запроса"), QKeySequence(Qt::Key_Return),
                        &THistoryForm::actOpenExecute));
  all.back().moreKeys = {QKeySequence(Qt::Key_Enter)};
  // Open is enabled only while a run is loaded into the panes.
  all.back().enabled = [this] { return m_runShown; };
  all.push_back(command("actDelete", QStringLiteral("Удалить"), QKeySequence(QKeySequence::Delete),
                        &THistoryForm::actDeleteExecute));
  all.back().enabled = [this] { return List->selectionModel()->hasSelection(); };
  all.push_back(command("actClearAll", QStringLiteral("Очистить всё"), {}, &THistoryForm::actClearAllExecute));
  m_commands = new TCommandTable(this, QStringLiteral("history"));
  m_commands->Add(std::move(all));
  List->setContextMenuPolicy(Qt::ActionsContextMenu);

  lbStatus = new QLabel(this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lbStatus, 1);
  // Each button triggers its action, and its enabled state follows the action's changed signal.
  for (QAction* a : m_commands->Actions()) {
    auto* b = new QPushButton(a->text(), this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    b->setEnabled(a->isEnabled());
    buttons->addWidget(b);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(split, 1);
  layout->addLayout(buttons);

  m_typing = new QTimer(this);
  m_typing->setSingleShot(true);
  m_typing->setInterval(kTypingPauseMs);
  connect(m_typing, &QTimer::timeout, this, &THistoryForm::Search);
  // qOverload<> picks the start() that takes no interval, so each change restarts the timer at its
  // set pause.
  connect(edWords, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
  connect(edWords, &QLineEdit::returnPressed, this, &THistoryForm::Search);
  connect(chFrom, &QCheckBox::toggled, edFrom, &QWidget::setEnabled);
  connect(chTo, &QCheckBox::toggled, edTo, &QWidget::setEnabled);
  for (QCheckBox* c : {chFrom, chTo}) connect(c, &QCheckBox::toggled, this, &THistoryForm::Search);
  for (QDateEdit* e : {edFrom, edTo}) connect(e, &QDateEdit::dateChanged, this, &THistoryForm::Search);
  for (QComboBox* c : {cbServer, cbDatabase, cbOutcome}) connect(c, &QComboBox::activated, this, &THistoryForm::Search);
  // A change of the current row loads that run; a change of selection refreshes the commands'
  // enabled state, such as Delete's.
  connect(List->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &THistoryForm::ShowSelected);
  connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, m_commands, &TCommandTable::Update);
}

THistoryForm::~THistoryForm() = default;

TCommandTable& THistoryForm::Commands() { return *m_commands; }

bool THistoryForm::OpenStore() {
  // Once opened, the store is kept, and later calls reuse it.
  if (m_store) return true;
  try {
    m_store = std::make_unique<history::Store>(m_path);
    return true;
  } catch (const std::exception& e) {
    lbStatus->setText(QStringLiteral("История недоступна: %1").arg(QString::fromUtf8(e.what())));
    return false;
  }
}

void THistoryForm::ShowHistory() {
  FillChoices();
  Search();
  show();
  raise();
  activateWindow();
  edWords->setFocus();
}

void THistoryForm::FillChoices() {
  if (!OpenStore()) return;
  auto fill = [](QComboBox* box, const QStringList& items) {
    // The chosen entry is remembered by its text across the refill. When it is no longer listed,
    // findText gives -1, which qMax turns into the "any" entry.
    const QString chosen = box->currentIndex() > 0 ? box->currentText() : QString();
    while (box->count() > 1) box->removeItem(1);
    box->addItems(items);
    box->setCurrentIndex(qMax(0, box->findText(chosen)));
  };
  try {
    fill(cbServer, m_store->servers());
    fill(cbDatabase, m_store->databases());
  } catch (const std::exception&) {
  }
}

void THistoryForm::Search() {
  m_typing->stop();
  history::Filter f;
  f.words = edWords->text();
  if (chFrom->isChecked()) f.from = edFrom->date().startOfDay();
  // The end bound is the start of the next day, so the chosen last day is included: the 10th
  // searches up to the 11th, 00:00.
  if (chTo->isChecked()) f.to = edTo->date().addDays(1).startOfDay();
  if (cbServer->currentIndex() > 0) f.server = cbServer->currentText();
  if (cbDatabase->currentIndex() > 0) f.database = cbDatabase->currentText();
  if (cbOutcome->currentIndex() > 0) f.outcome = history::Outcome(cbOutcome->currentData().toInt());
  // The current run's id is kept so the same run stays current after the reset. With no current
  // row, the id is 0, and row 0 is used when the id is not found.
  const qint64 current = List->currentIndex().isValid() ? m_model->RunAt(List->currentIndex().row()).id : 0;
  m_model->Reset(OpenStore() ? m_store.get() : nullptr, f);
  int row = 0;
  for (int i = 0; i < m_model->rowCount(); ++i)
    if (m_model->RunAt(i).id == current) row = i;
  if (m_model->rowCount() > 0) List->setCurrentIndex(m_model->index(row, 0));
  else
    ShowSelected();
  // Without a store, the label keeps the message from OpenStore.
  if (m_store) lbStatus->setText(m_model->rowCount() ? QString() : QStringLiteral("Ничего не найдено"));
}

void THistoryForm::ShowSelected() {
  const QModelIndex current = List->currentIndex();
  Statements->clear();
  std::optional<history::Run> run;
  if (current.isValid() && m_store) {
    try {
      // A failed load puts its message on the label and leaves the panes empty.
      run = m_store->load(m_model->RunAt(current.row()).id);
    } catch (const std::exception& e) {
      lbStatus->setText(QString::fromUtf8(e.what()));
    }
  }
  m_runShown = run.has_value();
  // This refresh comes after m_runShown is set, so Open's state matches the pane.
  m_commands->Update();
  Text->setText(run ? run->text : QString());
  if (!run) return;
  QList<QTreeWidgetItem*> items;
  for (size_t i = 0; i < run->statements.size(); ++i) {
    const history::Statement& s = run->statements[i];
    items << new QTreeWidgetItem(
        QStringList{QString::number(i + 1), s.rows < 0 ? QString() : history::CountText(s.rows),
                    history::SecondsText(s.elapsedMs), history::OutcomeText(s.outcome), s.error.simplified()});
  }
  Statements->addTopLevelItems(items);
}

void THistoryForm::actOpenExecute() {
  if (!m_runShown) return;
  emit OpenRequested(Text->text());
}

void THistoryForm::actDeleteExecute() {
  if (!m_store) return;
  std::vector<qint64> ids;
  // Run ids are read from the model before anything is removed. Search refreshes the list even
  // when the removal failed.
  for (const QModelIndex& i : List->selectionModel()->selectedRows()) ids.push_back(m_model->RunAt(i.row()).id);
  if (ids.empty()) return;
  try {
    m_store->remove(ids);
  } catch (const std::exception& e) {
    platform::showError(this, QStringLiteral("Ошибка удаления: "), QString::fromUtf8(e.what()));
  }
  Search();
}

void THistoryForm::actClearAllExecute() {
  if (!OpenStore()) return;
  // No is the default answer, so Enter alone deletes nothing.
  if (platform::ui().message(this, kCaption, QStringLiteral("Удалить всю историю запросов?"), QMessageBox::Question,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  try {
    m_store->clear();
  } catch (const std::exception& e) {
    platform::showError(this, QStringLiteral("Ошибка удаления: "), QString::fromUtf8(e.what()));
  }
  // The server and database choices are refilled, since their entries may be gone.
  FillChoices();
  Search();
}

void THistoryForm::RunRecorded() {
  // A hidden window is not refreshed here; ShowHistory refreshes it when it opens.
  if (!isVisible()) return;
  FillChoices();
  Search();
}
