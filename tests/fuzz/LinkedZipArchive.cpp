// The fuzz tree links the archive code into its targets rather than building the module, so the
// loader is handed the export from the program itself for the whole run.
#include "ZipModule.h"

namespace {

kzip::ZipModule linked(kzip::ZipModuleKind, &kavio_zip_archive);
const kzip::ZipModule::InForce inForce(&linked);

} // namespace
