#include "tables/tableform.h"

TTableForm::TTableForm(QWidget* parent) : QWidget(parent) {}
