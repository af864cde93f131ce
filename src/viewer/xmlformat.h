#pragma once
// Re-lays out an XML document for reading: every child element, comment, CDATA section and
// processing instruction of an element on a line of its own, four blanks per depth; text is
// kept as it is, and whitespace-only text between markup is dropped. Needs nothing but
// QtCore, so tests and the fuzzer reach it without a window.
#include <QString>

#include <stdexcept>

class XmlFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The formatted document, or XmlFormatError when the text is not a well-formed document
// (namespaces included), holds a document type declaration, or would grow beyond what a
// viewer can hold. Never a partial result.
QString FormatXML(const QString& text);
