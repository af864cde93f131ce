#pragma once
// The query windows' SQL highlighter for the SQL Server dialect. Its own small tokenizer
// rather than the stock SQL lexer: variables (@name, @@name) must stay black whatever word
// follows the @, #temp names are not comments, comments nest, and N'...' and [names] are
// read the server's way.
#include <Qsci/qscilexercustom.h>

class TSynSQLSyn : public QsciLexerCustom {
  Q_OBJECT
public:
  enum Style { Default, Comment, Number, String, Keyword, DataType, Function, Variable, StyleCount };

  explicit TSynSQLSyn(QObject* parent = nullptr);

  const char* language() const override { return "SQL"; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QFont defaultFont(int style) const override;
  const char* wordCharacters() const override;
  void styleText(int start, int end) override;

  // Every style in this font; numbers bold.
  void SetEditorFont(const QFont& font);
  void SetEditorPaper(const QColor& color);

  static bool IsCommentStyle(int style) { return style == Comment; }

private:
  QFont m_font;
};
