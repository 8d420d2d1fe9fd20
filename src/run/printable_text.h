// Text from outside (a path, say) made safe to print inside a one-line
// message: it can neither break the line nor drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace morvalde {

// Returns `text` with every byte that is not printable quoted: control
// characters as \a \b \t \n \v \f \r where C has a name for them, the
// others (ESC, DEL, the C1 controls U+0080 to U+009F) and bytes that are
// not part of a well-formed UTF-8 sequence as \ooo, three octal digits
// per byte.  Printable characters, of any language, stay as they are, and
// so does the backslash, which separates the folders of a Windows path.
std::string printable(std::string_view text);

}  // namespace morvalde
