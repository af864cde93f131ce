#pragma once

namespace platform {

// The windows ask for the classic Windows faces (Tahoma, Courier New, Arial, MS Sans Serif);
// this loads Tahoma where the system ships it outside the font path and maps the others onto
// installed metric-compatible families, so layouts keep their designed widths.
void installFontSubstitutions();

} // namespace platform
