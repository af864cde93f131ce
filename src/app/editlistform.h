#pragma once
// The switcher: a borderless list of the query windows, shown while Ctrl is held and Tab
// pressed, and the previews of those windows shown while Ctrl and Shift are held. Closing
// the list switches to the selected window.
#include <QList>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class TEditForm;
class TPreviewForm;

// The list's tree: one multi-line node per window.
class TEditListTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit TEditListTree(QWidget* parent);
  // The node under the mouse, painted on its own colour.
  QTreeWidgetItem* HotNode = nullptr;

signals:
  // Enter: the list is to close.
  void CloseRequested();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void SetHotNode(QTreeWidgetItem* node);
};

class TEditListForm : public QWidget {
  Q_OBJECT
public:
  // Forms gives the listed query windows, most recently activated first.
  TEditListForm(std::function<QList<TEditForm*>()> Forms, QWidget* owner);
  ~TEditListForm() override;

  TEditListTree* EditListVT = nullptr;
  // The previews shown now; empty whenever none are.
  QList<QPointer<TPreviewForm>> FormList;

  // Empties the list and adds a node for each listed window; the node of the active
  // window, if it is one of them, is focused and selected. False when nothing was listed.
  bool FillEditList();
  // Sizes the list to its nodes (not beyond the monitor) and centres it there.
  void FitToNodes();
  // Focuses and selects the node after the selected focused one, from the last the first.
  void SelectNext();
  // The window whose node is focused and selected, if it still exists.
  TEditForm* SelectedForm() const;

  void ShowPreviews();
  void HidePreviews();
  bool PreviewsShown() const { return !FormList.isEmpty(); }

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void ClearNodes();

  std::function<QList<TEditForm*>()> m_forms;
  // The window of each node, by row; a window closed while listed is null here.
  QList<QPointer<TEditForm>> m_nodeForms;
  bool m_closing = false;
};

// Brings a window to the front, restoring it when minimised.
void ShowForm(QWidget* form);
