#pragma once
// Two sources side by side in the query windows' editor, read-only: lines aligned (blank
// filler lines stand where one side has nothing), changed lines marked, the changed
// characters within them boxed, line numbers of the sources in the gutters, and the two
// views scrolled together.
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class TObjectDiff;
class TSynEdit;

class TDiffView : public QWidget {
  Q_OBJECT
public:
  explicit TDiffView(QWidget* parent = nullptr);
  ~TDiffView() override;

  QLabel* lbLeft = nullptr;
  QLabel* lbRight = nullptr;
  TSynEdit* Left = nullptr;
  TSynEdit* Right = nullptr;

  // The query windows' font and paper.
  void SetLook(const QFont& font, const QColor& paper);
  // Shows the two sources of diff under their captions; the view keeps diff.
  void ShowDiff(std::unique_ptr<TObjectDiff> diff, const QString& captionA, const QString& captionB);
  void Clear();

  int ChangeCount() const { return int(m_changes.size()); }
  // The change the caret is in or last went to, from 0; -1 before the first.
  int CurrentChange() const { return m_current; }
  // Moves both carets to the next (previous) change and centres it; false, with a beep,
  // when there is none.
  bool NextChange();
  bool PreviousChange();
  // The editor that had the keyboard last.
  TSynEdit* ActiveSide() const;
  // Moves the keyboard to the other side, at the same line.
  void SwitchSide();

  // The shown line (counting filler lines) of a source's line, from 0; -1 when out of range.
  int ShownLine(bool left, int sourceLine) const;

signals:
  void StatusText(const QString& text);

protected:
  // The side that takes the keyboard becomes the active one.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Change {
    int first, count; // shown lines
  };
  void GoToChange(int n);
  void Follow(TSynEdit* from, TSynEdit* to);
  void ShowPosition();

  std::unique_ptr<TObjectDiff> m_diff;
  std::vector<Change> m_changes;
  // Per shown line of each side, the source's line, or -1 for a filler.
  std::vector<int> m_leftLines, m_rightLines;
  // Per source line of each side, its shown line.
  std::vector<int> m_leftShown, m_rightShown;
  int m_current = -1;
  bool m_following = false;
  TSynEdit* m_active = nullptr;
};
