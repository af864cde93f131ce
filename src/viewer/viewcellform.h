#pragma once
// The value viewer: one window for the whole program that shows one value of a result grid
// in full, read-only, where the user searches it, copies it, saves it to a file, re-lays it
// out as XML or colours it as JSON. Hiding it empties it, so a hidden viewer holds no text.
#include <QString>
#include <QWidget>

#include <memory>

class QStatusBar;
class QsciLexerJSON;
class QsciLexerXML;
class QsciScintilla;
class QToolBar;
class TCommandTable;
class TextMatcher;

class TViewCellForm : public QWidget {
  Q_OBJECT
public:
  explicit TViewCellForm(QWidget* parent = nullptr);
  ~TViewCellForm() override;

  QToolBar* ToolBar;
  QsciScintilla* Memo;
  // Says why a value could not be laid out as XML.
  QStatusBar* StatusBar;
  // Its commands (section "viewer" of the keys file): the tool bar's copy, save (Ctrl+S),
  // search (Ctrl+F), XML (Ctrl+1), JSON (Ctrl+2) and close (Enter, Esc); F3 and Shift+F3
  // find the next and the previous match.
  TCommandTable& Commands();

  // What an opener does: forgets the last value, shows "caption (typeDescr)" and the text,
  // and brings the viewer up. A null value is the empty text.
  void ShowCell(const QString& caption, const QString& typeDescr, const QString& text);
  // Shows a document laid out and coloured as XML (xml) or JSON; a text that is not such a
  // document is shown as it is.
  void ShowDocument(const QString& caption, const QString& text, bool xml);

  void RestoreMemoProp();
  QString SearchStr() const { return m_searchStr; }
  // The editor's whole text.
  QString Text() const;

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  void tbCopyClick();
  void tbSaveClick();
  void tbXMLClick();
  void tbJSONClick();
  void StartSearch();
  void FindStr(bool Back);
  void SetMemoText(const QString& text);
  void ApplyMemoFont();
  void HighlightMatches();

  TCommandTable* m_commands;
  QString m_searchStr;
  std::unique_ptr<TextMatcher> m_matcher;
  QsciLexerXML* m_xml;
  QsciLexerJSON* m_json;
  // The name of the last file saved, without its folder: proposed again next time.
  QString m_saveName;
  bool m_placed = false;
  // The range of the text the highlight was last filled over, and for which search.
  struct Painted {
    long from = -1;
    long to = -1;
    quint64 search = 0;
  } m_painted;
  quint64 m_searchSerial = 0;
};
