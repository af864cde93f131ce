// Any bytes given to the object list reader end in one of its error texts with nothing
// loaded, or load entries that write and read back to the very same entries.
#include <QBuffer>

#include <cstdlib>
#include <cstring>

#include "../catalogue/dblbytes.h"
#include "catalogue/objectlist.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool sameDate(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  TPrcList list;
  TPrcDict dict;
  const QString error = readDblBytes(bytes, list, dict);
  if (!error.isEmpty()) {
    check(error == objectlist::StreamReadError || error == objectlist::InvalidValue || error == objectlist::Duplicates);
    check(list.empty() && dict.isEmpty());
    return 0;
  }
  check(size_t(dict.size()) == list.size());

  QByteArray written;
  for (const auto& e : list) written += objectlist::EntryBytes(*e);
  TPrcList again;
  TPrcDict againDict;
  check(readDblBytes(written, again, againDict).isEmpty());
  check(again.size() == list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const TPrcInfo& a = *list[i];
    const TPrcInfo& b = *again[i];
    check(a.Owner == b.Owner && a.Name == b.Name && a.Definition.toString() == b.Definition.toString() &&
          a.IsFunc == b.IsFunc);
    check(sameDate(a.CreateDate, b.CreateDate) && sameDate(a.ModifyDate, b.ModifyDate));
  }
  return 0;
}
