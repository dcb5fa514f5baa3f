#pragma once
// Jet 4 "General Legacy" text sort keys (the sort order of Access 2000-2003
// databases) for every UTF-16 code unit.
#include <string_view>

#include "platform/jet/Bytes.h"

namespace jet {

// Sort key of a text already cut to its indexed length and without trailing
// spaces: inline codes, 01, the extra codes of accented characters, then
// (when there are any) the kana flags and the codes of unprintable
// characters, and a closing 00.
Bytes EncodeGeneralLegacyKey(std::u16string_view text);

}  // namespace jet
