#pragma once
// The column items of a grid's header menu: one item per column, in menu columns of 40
// items each, so a wide result stays pickable on any screen. (A plain menu breaks into
// columns only where the screen ends.)
#include <QWidget>

class TColumnPicker : public QWidget {
  Q_OBJECT
public:
  static constexpr int ItemsPerColumn = 40;

  struct Item {
    QString caption;
    int column; // the grid column the item stands for
  };

  TColumnPicker(QList<Item> items, QWidget* parent = nullptr);

  const QList<Item>& Items() const { return m_items; }
  int MenuColumns() const;
  // As if the user clicked item i.
  void Pick(int i);

  QSize sizeHint() const override;

signals:
  void Picked(int column);

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;

private:
  int ItemAt(const QPoint& pos) const;
  QRect ItemRect(int i) const;
  int ColumnWidth() const;
  int ItemHeight() const;

  QList<Item> m_items;
  int m_hover = -1;
};
