#pragma once
// What a result panel shows of execution plans, for the plan tests: each plan view as one
// line beside the memos and grids, and the plan keys pressed the way the user presses them.
#include <QtTest>

#include "resultprobe.h"
#include "results/planmodel.h"
#include "results/planview.h"

namespace planprobe {

inline const QKeyCombination kEstimated(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_M);
inline const QKeyCombination kActual(Qt::ControlModifier, Qt::Key_M);

// "plan <caption>: operator [object], ..." in the order the tree shows them, then the error.
inline QString DescribePlan(TPlanView* view) {
  QStringList ops;
  const TPlanModel* model = view->Model();
  for (QModelIndex i = model->index(0, 0); i.isValid(); i = view->Tree->indexBelow(i)) {
    const QString object = model->index(i.row(), TPlanModel::Object, i.parent()).data().toString();
    ops << i.data().toString() + (object.isEmpty() ? QString() : " [" + object + "]");
  }
  QString text = "plan " + view->Caption() + ": " + ops.join(", ");
  if (!view->Plan().Error.isEmpty()) text += " / " + view->Plan().Error;
  return text;
}

inline QStringList Describe(TEditForm* w) {
  QStringList out;
  for (QWidget* control : std::as_const(w->Panel->CompList)) {
    auto* plan = qobject_cast<TPlanView*>(control);
    out << (plan ? DescribePlan(plan) : probe::Describe(control));
  }
  return out;
}

inline TPlanView* PlanAt(TEditForm* w, int i) { return qobject_cast<TPlanView*>(w->Panel->CompList.value(i)); }

// Types the text into the editor and presses the key there; true once the run is over.
inline bool Press(TEditForm* w, const QString& sql, QKeyCombination key, int timeoutMs = 30000) {
  w->SynEdit->setText(sql);
  QApplication::setActiveWindow(w->window());
  w->SynEdit->setFocus();
  QTest::keyClick(w->SynEdit, key.key(), key.keyboardModifiers());
  QElapsedTimer t;
  t.start();
  while (w->IsRunning() && t.elapsed() < timeoutMs) QTest::qWait(5);
  return !w->IsRunning();
}

} // namespace planprobe
