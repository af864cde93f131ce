/*
 * Builds the replace dialog as one column of widgets: a field for the text to find, a field for
 * its replacement, and OK and Cancel buttons. OK is the default button, so Enter accepts the
 * dialog. The static LastSearch and LastReplace are defined here, but the constructor itself
 * neither reads nor sets them.
 */
#include "editor/replaceform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QString TReplaceForm::LastSearch;
QString TReplaceForm::LastReplace;

TReplaceForm::TReplaceForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ReplaceForm"));
  setWindowTitle(QStringLiteral("Замена"));
  edStr1 = new QLineEdit(this);
  edStr1->setObjectName(QStringLiteral("edStr1"));
  edStr2 = new QLineEdit(this);
  edStr2->setObjectName(QStringLiteral("edStr2"));
  btnOK = new QPushButton(QStringLiteral("ОК"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Rows top to bottom: first label, its field, second label, its field, then the button row,
  // whose stretch pushes both buttons to the right.
  auto* grid = new QGridLayout(this);
  auto* l1 = new QLabel(QStringLiteral("Строка"), this);
  l1->setBuddy(edStr1);
  auto* l2 = new QLabel(QStringLiteral("На строку"), this);
  l2->setBuddy(edStr2);
  grid->addWidget(l1, 0, 0);
  grid->addWidget(edStr1, 1, 0);
  grid->addWidget(l2, 2, 0);
  grid->addWidget(edStr2, 3, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 4, 0);
  // As large as the texts need in this platform's fonts, never below the usual size.
  resize(sizeHint().expandedTo(QSize(303, 149)));
}
