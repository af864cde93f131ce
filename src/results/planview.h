#pragma once
// A plan view of the result panel: the heading of one statement's plan (what was planned,
// the server's notes, or why the plan could not be read) over the tree of its operators.
// Enter shows the plan's text in the value viewer, Ctrl+S saves it; both go up as signals.
#include <QTreeView>
#include <QWidget>

#include <memory>

#include "results/plan.h"

class QLabel;
class TPlanModel;
class TResultPanel;

class TPlanView;

// The operators' tree; its keys and the panel's Ctrl+Alt+click.
class TPlanTree : public QTreeView {
  Q_OBJECT
public:
  TPlanTree(TResultPanel* panel, TPlanView* view);

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

private:
  TResultPanel* m_panel;
  TPlanView* m_view;
};

class TPlanView : public QWidget {
  Q_OBJECT
public:
  // number: the plan's place in the panel, from 1, for its heading.
  TPlanView(TResultPanel* panel, std::unique_ptr<TPlan> plan, int number, QWidget* parent = nullptr);
  ~TPlanView() override;

  const TPlan& Plan() const { return *m_plan; }
  QString Caption() const;
  QLabel* Heading = nullptr;
  TPlanTree* Tree = nullptr;
  TPlanModel* Model() const { return m_model; }

  // The height that shows rows operators under the heading.
  int HeightFor(int rows) const;
  // The number of operator lines the tree shows, counted up to limit.
  int ShownRows(int limit) const;

  void ShowRawText();
  void Save();

signals:
  // The plan's text for the value viewer: xml tells the kind of text (XML or JSON).
  void RawTextRequested(const QString& caption, const QString& text, bool xml);
  // To be written to a file the user chooses, of the kind suffix names ("sqlplan", "json").
  void SaveRequested(const QString& text, const QString& suffix);

private:
  void FillHeading();
  void FitColumns();

  std::unique_ptr<TPlan> m_plan;
  TPlanModel* m_model = nullptr;
  int m_number = 0;
};
