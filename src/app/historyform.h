#pragma once
// The history window: the recorded runs, newest first, narrowed by words of the text, a date
// range, server, database and outcome; the chosen run's text and its statements' figures.
// Enter opens the text in a new query window (OpenRequested, which app connects). One for
// the program, made by the main window; it reads the history file itself and follows the
// recorder's Recorded.
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class QTreeWidget;
class TCommandTable;
class THistoryModel;
class TSynEdit;
namespace history {
class Store;
}

class THistoryForm : public QWidget {
  Q_OBJECT
public:
  THistoryForm(const QString& path, QWidget* parent);
  ~THistoryForm() override;

  // Shows the window with the runs read anew.
  void ShowHistory();
  // A run was recorded: a shown window reads the runs anew.
  void RunRecorded();

  QLineEdit* edWords = nullptr;
  QCheckBox* chFrom = nullptr;
  QDateEdit* edFrom = nullptr;
  QCheckBox* chTo = nullptr;
  QDateEdit* edTo = nullptr;
  QComboBox* cbServer = nullptr;
  QComboBox* cbDatabase = nullptr;
  QComboBox* cbOutcome = nullptr;
  QTableView* List = nullptr;
  TSynEdit* Text = nullptr;
  QTreeWidget* Statements = nullptr;
  QLabel* lbStatus = nullptr;

  // Its commands (section "history" of the keys file): Enter in the list opens the run's
  // text, Del there deletes the chosen runs; "Очистить всё" has no key.
  TCommandTable& Commands();

signals:
  void OpenRequested(const QString& text);

private:
  bool OpenStore();
  void FillChoices();
  void Search();
  void ShowSelected();
  void actOpenExecute();
  void actDeleteExecute();
  void actClearAllExecute();

  TCommandTable* m_commands = nullptr;
  // Whether the run under the cursor was read: its text is what "Открыть" opens.
  bool m_runShown = false;
  const QString m_path;
  std::unique_ptr<history::Store> m_store;
  THistoryModel* m_model = nullptr;
  QTimer* m_typing = nullptr;
};
