#pragma once
// Reads bytes as an object list file's content; returns the error text, empty on success.
// Shared by the reader's tests and its fuzz target.
#include <QBuffer>

#include "catalogue/objectlist.h"

inline QString readDblBytes(const QByteArray& bytes, TPrcList& list, TPrcDict& dict) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  try {
    objectlist::Read(buffer, bytes.size(), list, dict);
  } catch (const objectlist::Error& e) {
    return e.text();
  }
  return {};
}
