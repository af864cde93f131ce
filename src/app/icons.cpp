/*
 * Supplies the main tool bar's images by index. Four of them are painted by hand with QPainter on
 * a 32×32 transparent pixmap. The others come from the application's current style. MainImage maps
 * each index to one of these sources. Any other index gives a null icon.
 */
#include "app/icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

// A few images the style does not offer at a readable size are drawn here.
QPixmap canvas() {
  // The size matches the 32×32 icon size the main tool bar sets.
  QPixmap pm(32, 32);
  // A new QPixmap's contents are undefined, so it is cleared first; any pixel left unpainted then
  // shows the background.
  pm.fill(Qt::transparent);
  return pm;
}

QIcon database() {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 1.5));
  p.setBrush(QColor(0x5B, 0x9B, 0xD5));
  QPainterPath body;
  body.moveTo(5, 8);
  body.lineTo(5, 25);
  // This sweeps the lower half of the ellipse, from its left point at (5,25) to its right at
  // (27,25). The result is the cylinder's rounded base; the top cap is drawn over it next.
  body.arcTo(5, 21, 22, 8, 180, 180);
  body.lineTo(27, 8);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(QColor(0xBD, 0xD7, 0xEE));
  p.drawEllipse(QRectF(5, 4, 22, 8));
  // The green arrow points right and ends at (29,22), over the cylinder's lower right.
  p.setPen(QPen(QColor(0x30, 0xA0, 0x30), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(20, 22), QPointF(29, 22));
  p.drawLine(QPointF(25, 18), QPointF(29, 22));
  p.drawLine(QPointF(25, 26), QPointF(29, 22));
  return QIcon(pm);
}

QIcon windows() {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setPen(QColor(0x40, 0x40, 0x40));
  // Two windows offset by 8 pixels each way; the second is drawn over the first, so it appears in
  // front.
  for (const QPoint& at : {QPoint(3, 4), QPoint(11, 12)}) {
    const QRect r(at, QSize(18, 15));
    p.fillRect(r, Qt::white);
    p.fillRect(QRect(r.topLeft(), QSize(r.width(), 4)), QColor(0x2F, 0x6F, 0xB7));
    p.drawRect(r);
  }
  return QIcon(pm);
}

QIcon tables() {
  QPixmap pm = canvas();
  QPainter p(&pm);
  const QRect r(3, 5, 26, 22);
  p.fillRect(r, Qt::white);
  p.fillRect(QRect(r.topLeft(), QSize(r.width(), 6)), QColor(0x2F, 0x6F, 0xB7));
  p.setPen(QColor(0x60, 0x60, 0x60));
  p.drawRect(r);
  // Row lines are spaced every 5 pixels below the 6-pixel header band, and stop above the bottom
  // edge.
  for (int y = r.top() + 6; y < r.bottom(); y += 5) p.drawLine(r.left(), y, r.right(), y);
  p.drawLine(r.left() + 9, r.top(), r.left() + 9, r.bottom());
  return QIcon(pm);
}

QIcon exitDoor() {
  QPixmap pm = canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(6, 3, 16, 26), QColor(0x8B, 0x5A, 0x2B));
  p.setPen(QColor(0x50, 0x30, 0x10));
  p.drawRect(QRect(6, 3, 16, 26));
  p.setBrush(QColor(0xF0, 0xD0, 0x40));
  p.drawEllipse(QPointF(18.5, 16.5), 1.5, 1.5);
  p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(21, 16), QPointF(30, 16));
  p.drawLine(QPointF(26, 12), QPointF(30, 16));
  p.drawLine(QPointF(26, 20), QPointF(30, 16));
  return QIcon(pm);
}

// The result follows whatever style the application has when this is called.
QIcon standard(QStyle::StandardPixmap sp) { return QApplication::style()->standardIcon(sp); }

} // namespace

QIcon MainImage(int index) {
  switch (index) {
  case 0: return database();
  case 1: return standard(QStyle::SP_BrowserReload);
  case 2: return standard(QStyle::SP_DialogOpenButton);
  case 3: return standard(QStyle::SP_DialogSaveButton);
  case 4: return standard(QStyle::SP_FileDialogContentsView);
  case 5: return exitDoor();
  case 6: return standard(QStyle::SP_FileIcon);
  case 7: return windows();
  case 8: return standard(QStyle::SP_DialogHelpButton);
  case 9: return tables();
  // This default covers indices outside 0–9.
  default: return {};
  }
}
