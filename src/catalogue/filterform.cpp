/*
 * Builds and runs the filter dialog. The constructor creates the two edits, the check box and
 * three buttons, lays them out and wires OK to accept, Cancel to reject and Reset to
 * btnResetClick. A caller fills the controls with Show before running the dialog and copies them
 * back with Read afterwards. Read leaves IsOn untouched, so the caller decides whether the filter
 * is on. Reset clears the controls, runs ResetFilter when one is set and closes with Abort.
 */
#include "catalogue/filterform.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/prcinfo.h"

namespace {

// One shared string, so that the constructor, Show and the reset give the same caption to a filter
// that is off.
const QString& captionOff() {
  static const QString caption = QStringLiteral("Фильтр");
  return caption;
}

QLineEdit* makeEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  // The clear button at the right end empties the edit.
  edit->setClearButtonEnabled(true);
  return edit;
}

QPushButton* makeButton(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

} // namespace

TFilterForm::TFilterForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FilterForm"));
  setWindowTitle(captionOff());
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // Floor for the fixed size set below, used wherever the layout's size hint is smaller.
  setMinimumSize(451, 180);

  edStrInCode = makeEdit("edStrInCode", this);
  edStrInName = makeEdit("edStrInName", this);
  chUseRegExpr = new QCheckBox(QStringLiteral("Использовать регулярные выражения"), this);
  chUseRegExpr->setObjectName(QStringLiteral("chUseRegExpr"));
  btnReset = makeButton("btnReset", QStringLiteral("Снять"), this);
  btnOK = makeButton("btnOK", QStringLiteral("Отбор"), this);
  QFont bold = btnOK->font();
  bold.setBold(true);
  btnOK->setFont(bold);
  btnOK->setDefault(true);
  btnCancel = makeButton("btnCancel", QStringLiteral("Отмена"), this);

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("Строка в коде"), this), 0, 0);
  fields->addWidget(edStrInCode, 0, 1);
  fields->addWidget(new QLabel(QStringLiteral("Строка в названии"), this), 1, 0);
  fields->addWidget(edStrInName, 1, 1);
  fields->addWidget(chUseRegExpr, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnReset);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* column = new QVBoxLayout(this);
  column->addLayout(fields);
  column->addStretch(1);
  column->addLayout(buttons);
  // Tab moves down the fields, then across the buttons from left to right.
  setTabOrder(edStrInCode, edStrInName);
  setTabOrder(edStrInName, chUseRegExpr);
  setTabOrder(chUseRegExpr, btnReset);
  setTabOrder(btnReset, btnOK);
  setTabOrder(btnOK, btnCancel);

  // A fixed border, as large as the texts need in this platform's fonts.
  setFixedSize(sizeHint().expandedTo(minimumSize()));

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnReset, &QPushButton::clicked, this, &TFilterForm::btnResetClick);
}

// The caption tells whether the filter is on, while the controls show its texts either way.
void TFilterForm::Show(const TFilter& filter) {
  edStrInCode->setText(filter.StrInCode);
  edStrInName->setText(filter.StrInName);
  chUseRegExpr->setChecked(filter.UseRegExpr);
  setWindowTitle(filter.IsOn ? QStringLiteral("Фильтр (устанволен)") : captionOff());
}

void TFilterForm::Read(TFilter& filter) const {
  filter.StrInCode = edStrInCode->text();
  filter.StrInName = edStrInName->text();
  filter.UseRegExpr = chUseRegExpr->isChecked();
}

void TFilterForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres the dialog over its parent's top-level window once the base class has shown it.
  if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
  edStrInCode->setFocus();
}

void TFilterForm::btnResetClick() {
  edStrInCode->clear();
  edStrInName->clear();
  chUseRegExpr->setChecked(false);
  // With no ResetFilter set, only the dialog's own controls are cleared.
  if (ResetFilter) ResetFilter();
  setWindowTitle(captionOff());
  // Abort (3) differs from Accepted (1) and Rejected (0), so the caller can tell a reset from OK
  // and Cancel.
  done(Abort);
}
