/*
 * A frameless tool window that stays on top and never takes focus, filled with a stretched
 * snapshot of one window. Its panel passes each event on to the form after handling it itself. The
 * form answers by widening its layout margin to 4 pixels when the mouse moves onto the panel, so
 * the lime background shows as a frame, and by narrowing it to 0 on leave. A left release on the
 * panel emits ImageClick. The destructor cuts the panel's link before the children go.
 */
#include "app/previewform.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

// The panel hands its mouse events to the preview.
class TPreviewPanel : public QWidget {
public:
  // Null once the preview is going: its children still get events while they go.
  TPreviewForm* m_form;

  TPreviewPanel(TPreviewForm* form) : QWidget(form), m_form(form) { setMouseTracking(true); }

protected:
  bool event(QEvent* e) override {
    // QWidget handles the event first, so its answer is kept; the form only watches.
    const bool handled = QWidget::event(e);
    if (m_form) m_form->PanelEvent(e);
    return handled;
  }
};

TPreviewForm::TPreviewForm(QWidget* Window)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      Tag(Window) {
  setObjectName(QStringLiteral("PreviewForm"));
  // The keys stay with the window the user is in: the release of Ctrl must reach it.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette pal = palette();
  // Only the margin shows this colour, since the panel covers the rest.
  pal.setColor(QPalette::Window, QColor(0x00, 0xFF, 0x00));
  setPalette(pal);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Panel = new TPreviewPanel(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  layout->addWidget(Panel);
  auto* panelLayout = new QVBoxLayout(Panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  Image = new QLabel(Panel);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setScaledContents(true);
  Image->setMinimumSize(1, 1);
  // The label lets mouse events through, so moves and clicks reach the panel.
  Image->setAttribute(Qt::WA_TransparentForMouseEvents);
  panelLayout->addWidget(Image);
  if (Window) Image->setPixmap(Window->grab());
  if (Window) setWindowTitle(Window->windowTitle());
}

// QWidget's destructor deletes the children after this body runs; with m_form cleared, their
// events no longer reach a form half torn down.
TPreviewForm::~TPreviewForm() { static_cast<TPreviewPanel*>(Panel)->m_form = nullptr; }

// All four margins are always set alike, so the left one stands for the width.
int TPreviewForm::BorderWidth() const { return layout()->contentsMargins().left(); }

void TPreviewForm::SetBorderWidth(int width) { layout()->setContentsMargins(width, width, width, width); }

void TPreviewForm::PanelEvent(QEvent* e) {
  switch (e->type()) {
  case QEvent::Leave:
    SetBorderWidth(0);
    FMouseInPanel = false;
    break;
  case QEvent::MouseMove: {
    const QPointF pos = static_cast<QMouseEvent*>(e)->globalPosition();
    // For example, the frame comes on at (100,50), the panel shrinks and gets Leave, and the frame
    // goes off. A move reported again at (100,50) is then ignored; only a move to another point
    // brings the frame back.
    if (!FMouseInPanel && pos != FCurPos) {
      SetBorderWidth(4);
      FCurPos = pos;
      FMouseInPanel = true;
    }
    break;
  }
  case QEvent::MouseButtonRelease:
    if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) emit ImageClick();
    break;
  default: break;
  }
}
