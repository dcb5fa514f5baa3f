#pragma once
// The code page of table text whose table names none, guessed from the text
// itself: valid UTF-8 is UTF-8; otherwise the single-byte or double-byte
// page whose reading is most plausible (letters of one script, no control
// characters, no upper-case letter inside a lower-case word, the byte
// ranges where a double-byte page keeps its common characters).

#include <string_view>

namespace bde {

// The page of `sample` (table text: field names and values, joined with
// blanks); 0 when the sample has no byte above 0x7F (nothing to guess).
// Ties go to the page listed first among the candidates, 437 (the dBase
// driver's default) before the others.
int GuessCodePage(std::string_view sample);

// Whether `bytes` is text in code page `codePage`: no control characters
// but tab, CR and LF, and (in a multi-byte page) no byte sequence the page
// leaves undefined.
bool IsTextInCodePage(std::string_view bytes, int codePage);

// How plausible `sample` reads in code page `codePage`: higher is better.
// For tests and for comparing candidates.
double CodePagePlausibility(std::string_view sample, int codePage);

}  // namespace bde
