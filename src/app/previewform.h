#pragma once
// A scaled picture of one query window, shown with the others in a grid while Ctrl and
// Shift are held. The preview under the mouse is framed in lime; releasing Ctrl or a click
// brings its window to the front.
#include <QPointer>
#include <QWidget>

class QLabel;

class TPreviewForm : public QWidget {
  Q_OBJECT
public:
  // Pictures Window as it is painted now; the window is held weakly (Tag), so a window
  // closed meanwhile is simply gone.
  explicit TPreviewForm(QWidget* Window);
  ~TPreviewForm() override;

  QPointer<QWidget> Tag;
  QWidget* Panel = nullptr;
  QLabel* Image = nullptr;

  // 4 while the mouse is on the preview, 0 otherwise.
  int BorderWidth() const;

signals:
  // A click on the picture.
  void ImageClick();

private:
  friend class TPreviewPanel;
  void SetBorderWidth(int width);
  // The panel's mouse traffic: the frame follows the mouse.
  void PanelEvent(QEvent* e);

  bool FMouseInPanel = false;
  // Where the mouse was when the frame last came on: a frame shrinking and growing the
  // panel under a resting mouse must not turn the highlight on again.
  QPointF FCurPos;
};
