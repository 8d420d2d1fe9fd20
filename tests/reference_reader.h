// A deliberately simple reader of text results files, written from the
// reading rules alone, one character at a time, for checking the program's
// conversion on arbitrary input (tests and fuzzing).
#pragma once

#include <string>

namespace morvalde::testing {

// The bytes of the binary results file for the text results file `text`.
std::string reference_conversion(const std::string& text);

}  // namespace morvalde::testing
