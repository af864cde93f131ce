#pragma once
// The tree of the tables window (TableVT): its look, its own keys with exactly the
// modifiers given, and the incremental search by name among the shown rows.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

class TTableForm;

class TTableVT : public QTreeView {
  Q_OBJECT
public:
  TTableVT(TTableForm* form, QWidget* parent);

  // Typed text looks for the first shown row whose name begins with it, letter case
  // ignored, always from the top; the text is forgotten 2000 ms after the last key.
  void keyboardSearch(const QString& search) override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  // The selection is #0078D7 with white text while the tree has the keyboard focus, grey
  // otherwise.
  void ShowFocus(bool focused);

  TTableForm* m_form;
  QString m_search;
  QElapsedTimer m_lastKey;
};

// The mask edit: a double click empties it.
class TMaskEdit : public QLineEdit {
  Q_OBJECT
public:
  using QLineEdit::QLineEdit;
signals:
  void DoubleClicked();

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
