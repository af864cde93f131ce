#pragma once
// What the query windows of the program share, made once by whoever makes the windows and
// handed to each: name completion's popup, the search box's history and the template popup.
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;
class TObjListForm;
class TTemplForm;
class TUserKeys;
namespace history {
class Recorder;
}

class TEditShared : public QObject {
  Q_OBJECT
public:
  // The texts the history keeps: the first window's drop-down rows.
  static constexpr int kHistorySize = 20;

  ~TEditShared() override;

  // The user's keys, for every window made (null: the windows keep their own keys).
  TUserKeys* Keys = nullptr;
  // The query history the windows' runs go to; none records nothing. It outlives the windows.
  history::Recorder* Recorder = nullptr;

  // Name completion's popup; null while there is none (the windows then offer nothing).
  TObjListForm* Completion() const;
  void SetCompletion(TObjListForm* popup);

  // The searched texts, newest first: the first window's box shows them, and every window
  // made later starts with a copy.
  QStringList SearchHistory() const { return m_history; }
  // Puts text first unless the history holds it already (letter case aside), keeping the
  // newest kHistorySize texts; says SearchAdded when it did.
  void AddSearch(const QString& text);

  // The window the template popup belongs to (its error boxes too); set before the first
  // use of Templates.
  void SetTemplatesOwner(QWidget* window);
  // The one template popup, made at its first use (it reads the list then).
  TTemplForm* Templates();

signals:
  void SearchAdded(const QString& text);

private:
  QPointer<TObjListForm> m_completion;
  QStringList m_history;
  QPointer<QWidget> m_templatesOwner;
  QPointer<TTemplForm> m_templates;
};
