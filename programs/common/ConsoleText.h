#pragma once
// Messages as the converters print them: every byte that is not printable
// text shown as \xNN, so that a control byte of a field or table name can
// neither be lost nor act on the terminal, and every message naming the file
// it is about.

#include <string>

namespace kz {

// `text` (in code page `codePage`) with every control byte (0x00-0x1F, 0x7F)
// written as "\xNN". In UTF-8 the bytes of C1 control characters (U+0080 to
// U+009F) and bytes that begin no valid character are written so as well; in
// a single-byte page the bytes 0x80-0x9F (C1 controls on many terminals); a
// double-byte page keeps its lead and trail bytes.
std::string PrintableText(const std::string& text, int codePage);

// `message` when it names `file` (its path as given, or its file name);
// otherwise "FILE: message". An empty file leaves the message as it is.
std::string MessageAboutFile(const std::string& message, const std::string& file);

}  // namespace kz
