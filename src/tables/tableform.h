#pragma once
// The tables window: the list of the database's tables and views, and the data side.
#include <QWidget>

class TTableForm : public QWidget {
  Q_OBJECT
public:
  explicit TTableForm(QWidget* parent = nullptr);
};
