#pragma once
// The name-completion popup: the loaded tables and views (TVT) or procedures and functions
// (PVT) in a borderless list that stays on top and never takes the keyboard. The query window
// keeps the focus and hands over the keys the list needs; the list follows what is typed
// with one prefix scan over the catalogue's own entries, so nothing is copied or rebuilt
// per keystroke.
#include <QPointer>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QTreeView;
class TCatalogue;
class TEditForm;

// An object chosen in the list, for the query window to write into its text.
struct TObjChoice {
  QString owner, name;
  bool table = false, function = false;
};

class TObjListForm : public QWidget {
  Q_OBJECT
public:
  explicit TObjListForm(const TCatalogue& catalogue, QWidget* parent = nullptr);
  ~TObjListForm() override;

  enum : int { Tables = 1, Procedures = 2 };

  QTreeView* TVT = nullptr;
  QTreeView* PVT = nullptr;
  QWidget* lbGrip = nullptr;
  QPointer<TEditForm> CallingForm;
  int ObjType = Tables;

  // Rows 0…n−1 of each list show the first n entries of the catalogue's lists. Set after a
  // load from the server, and to 0 before the catalogue lets go of its entries.
  void SetRowCounts(int tables, int procedures);
  int RowCount(int objType) const;
  QTreeView* GetActiveVT() const;

  // Shows the list of objType for the window with its top-left corner at a screen point,
  // kept on the screen; the keyboard stays where it was. at is the point under the caret's
  // line, of lineHeight pixels: where the list does not fit below, it opens above the line
  // rather than over it.
  void Popup(TEditForm* form, int objType, const QPoint& at, int lineHeight = 0);
  // Selects the first row whose name begins with SearchStr (letter case ignored) and centres
  // it; an empty or unmatched text leaves no row selected and the list at its top.
  void VTSearch(const QString& SearchStr);
  // The focused row's object; none without a focused row.
  std::optional<TObjChoice> FocusedChoice() const;
  // Puts the focused row's name into the calling window's editor (nothing without one) and
  // closes.
  void MakeChoice();
  // Hides the popup; its lists keep their rows.
  void Close();
  // Moves the visible list's focus as the key would if the list had the keyboard.
  void ForwardKey(QKeyEvent* event);

protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void PlaceGrip();

  class TableModel;
  class PrcModel;
  TableModel* m_tables = nullptr;
  PrcModel* m_procedures = nullptr;
};
