/*
 * Hands out the query window's tool bar icons by action name. A fixed table maps each name either
 * to one of the current style's standard icons or to a small drawing made with a painter. The
 * first request for a name builds its icon and keeps it in a second static hash, so every later
 * request, from any window, gets that same icon. Names missing from the table get an empty icon,
 * and nothing is stored for them.
 */
#include "editor/editicons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>

#include <functional>

namespace {

// The style's own images where it has one; small drawings for the editing commands it
// lacks.
QIcon drawn(const std::function<void(QPainter&)>& draw) {
  // The drawings below place their shapes inside this 16 by 16 square. Whatever they leave
  // unpainted stays transparent, so the tool bar shows through.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return QIcon(pm);
}

void page(QPainter& p, const QRectF& r) {
  p.setPen(QColor(0x50, 0x50, 0x50));
  p.setBrush(Qt::white);
  p.drawRect(r);
}

// Reads the style at the moment of the call. Because of the cache below, a name keeps the look of
// the style that was current when it was first asked for.
QIcon standard(QStyle::StandardPixmap sp) { return QApplication::style()->standardIcon(sp); }

QIcon magnifier() {
  return drawn([](QPainter& p) {
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.6));
    p.setBrush(QColor(0xD0, 0xE8, 0xFF));
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
  });
}

QIcon copy() {
  return drawn([](QPainter& p) {
    page(p, QRectF(1.5, 1.5, 8, 10));
    page(p, QRectF(6.5, 4.5, 8, 10));
  });
}

QIcon paste() {
  return drawn([](QPainter& p) {
    p.setPen(QColor(0x60, 0x40, 0x20));
    p.setBrush(QColor(0xC8, 0x9A, 0x5A));
    p.drawRect(QRectF(1.5, 2.5, 10, 12));
    page(p, QRectF(6.5, 6.5, 8, 8));
  });
}

QIcon cut() {
  return drawn([](QPainter& p) {
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.4));
    p.drawLine(QPointF(4, 1), QPointF(10, 10));
    p.drawLine(QPointF(12, 1), QPointF(6, 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 10, 4, 4));
    p.drawEllipse(QRectF(10, 10, 4, 4));
  });
}

QIcon selectAll() {
  return drawn([](QPainter& p) {
    p.setPen(QPen(QColor(0x00, 0x78, 0xD7), 1, Qt::DashLine));
    p.setBrush(QColor(0xCC, 0xE4, 0xF7));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
  });
}

QIcon pencil() {
  return drawn([](QPainter& p) {
    p.setPen(QPen(QColor(0x80, 0x50, 0x10), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(3, 13), QPointF(12, 4));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    p.drawLine(QPointF(1.5, 14.5), QPointF(3.5, 12.5));
  });
}

QIcon sheet() {
  return drawn([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x21, 0x73, 0x46));
    p.drawRect(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
  });
}

QIcon stop() {
  return drawn([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD0, 0x20, 0x20));
    p.drawRoundedRect(QRectF(2, 2, 12, 12), 2, 2);
  });
}

QIcon run() {
  return drawn([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0xA0, 0x20));
    p.drawPolygon(QPolygonF({QPointF(3, 2), QPointF(14, 8), QPointF(3, 14)}));
  });
}

} // namespace

QIcon EditImage(const QString& actionName) {
  // Built once, on the first call; each value is a factory that is called only when its name is
  // first cached.
  static const QHash<QString, std::function<QIcon()>> images = {
      {"actOpen", [] { return standard(QStyle::SP_DialogOpenButton); }},
      {"actSave", [] { return standard(QStyle::SP_DialogSaveButton); }},
      {"actSaveTempl", [] { return standard(QStyle::SP_FileDialogNewFolder); }},
      {"actToBottom", [] { return standard(QStyle::SP_ArrowDown); }},
      {"actToTop", [] { return standard(QStyle::SP_ArrowUp); }},
      {"actSearch", magnifier},
      {"actFindNext", [] { return standard(QStyle::SP_ArrowRight); }},
      {"actFindPrevious", [] { return standard(QStyle::SP_ArrowLeft); }},
      {"actSelectAll", selectAll},
      {"actPaste", paste},
      {"actCopy", copy},
      {"actCut", cut},
      {"tbEditList", pencil},
      {"actReloadInDB", [] { return standard(QStyle::SP_BrowserReload); }},
      {"actSQLExecute", run},
      {"actSQLStop", stop},
      {"actExportToExcel", sheet},
      {"actCloseRes", [] { return standard(QStyle::SP_TitleBarNormalButton); }},
      {"actReturn", [] { return standard(QStyle::SP_ArrowBack); }},
      {"actExit", [] { return standard(QStyle::SP_DialogCloseButton); }},
  };
  // One icon per image for the whole program: the style keeps what it draws of an icon in the
  // application's pixmap cache under that icon's own key, so icons made anew for every window
  // would leave their pixmaps behind there after the window is gone.
  static QHash<QString, QIcon> made;
  // The table is checked first, so an unknown name returns an empty icon without adding anything
  // to the cache.
  const auto it = images.find(actionName);
  if (it == images.end()) return QIcon();
  auto known = made.find(actionName);
  // The factory runs only on a cache miss; insert returns the new entry, so both paths return
  // through the same iterator.
  if (known == made.end()) known = made.insert(actionName, (*it)());
  return *known;
}
