#pragma once
// BASECONV over a folder: every Paradox and dBase table of the folder becomes
// a table of one Access database, named after its file, in one transaction:
// the database gets all of them or, when one fails, stays as it was.

#include <functional>
#include <string>
#include <vector>

#include "formats/KzE2OLE.h"
#include "programs/common/ConverterMain.h"

namespace kz {

// The tables of a folder: its .db and .dbf files (any letter case), sorted
// by name; not those of subfolders.
std::vector<std::string> FolderTables(const std::string& folder);

// The settings of the run that are not the table's own: args are the
// program's arguments without its name (the folder, the target, switches).
using AccessSettings = std::function<void(TKzExportToAccess& exporter, const std::vector<std::string>& args)>;

// Converts the folder args[0] into the database args[1] (created when
// missing, ".MDB" added when it has no extension). The engine, password and
// /a come from `settings`, applied to a first exporter. Returns the exit code;
// a failure of a table is reported with its file name, and nothing of the
// run is kept.
int ConvertFolder(const std::vector<std::string>& args, const ConverterProgram& program,
                  const AccessSettings& settings);

}  // namespace kz
