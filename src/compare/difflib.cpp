#include "compare/difflib.h"

#include <QByteArray>

#include <git2.h>

#include <stdexcept>

namespace difflib {
namespace {

// The library keeps global state (its allocator, its settings) that must exist before any
// call; it is made once for the process and never torn down, as the process ends anyway.
void initialise() {
  static const int once = git_libgit2_init();
  Q_UNUSED(once);
}

// One item a line: the library reads lines.
QByteArray joined(const std::vector<QByteArrayView>& items) {
  qsizetype size = 0;
  for (const QByteArrayView& item : items) size += item.size() + 1;
  QByteArray out;
  out.reserve(size);
  for (const QByteArrayView& item : items) out.append(item).append('\n');
  return out;
}

int collect(const git_diff_delta*, const git_diff_hunk* h, void* payload) {
  // With no context a count of 0 names the item before the gap, counted from 1: that is the
  // gap's own position counted from 0.
  auto start = [](int from, int count) { return count == 0 ? from : from - 1; };
  static_cast<std::vector<Hunk>*>(payload)->push_back(
      {start(h->old_start, h->old_lines), h->old_lines, start(h->new_start, h->new_lines), h->new_lines});
  return 0;
}

} // namespace

std::vector<Hunk> Diff(const std::vector<QByteArrayView>& a, const std::vector<QByteArrayView>& b) {
  initialise();
  const QByteArray left = joined(a);
  const QByteArray right = joined(b);
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  // Sources are compared as text whatever bytes they hold (a source that looks binary is
  // still the server's text), and no size makes them binary.
  options.flags = GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE;
  options.context_lines = 0;
  options.interhunk_lines = 0;
  options.max_size = -1;
  std::vector<Hunk> hunks;
  const int rc = git_diff_buffers(left.constData(), size_t(left.size()), nullptr, right.constData(),
                                  size_t(right.size()), nullptr, &options, nullptr, nullptr, collect, nullptr, &hunks);
  if (rc != 0) {
    const git_error* e = git_error_last();
    throw std::runtime_error(e && e->message ? e->message : "diff failed");
  }
  return hunks;
}

} // namespace difflib
