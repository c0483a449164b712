#pragma once

#include "plant/PgConnection.h"

#include <string>

// The plant's schema, versioned in the table schema_version:
//   1  plans, their rows (with the claims' states) and the record's lines (JSONB, and the
//      columns history filters on)
//   2  each record line also as written (its members in their order) and whether its update failed,
//      the lines indexed by their start, the free rows indexed for the claims
constexpr int PlantSchemaVersion = 2;

struct TSchemaResult {
    bool Ok = false;
    int Before = 0; // the version found (0: none)
    int After = 0;  // the version left
    std::string Why;
};

// Makes the schema up to version (a newer one is refused), or migrates an older one to it, in one
// transaction; a schema already at version is left as it is. Concurrent runs take turns.
TSchemaResult InitPlantSchema(TPgConnection& connection, int version = PlantSchemaVersion);

// "plant: schema made at version 2", "... migrated from version 1 to 2", "... already at version 2".
std::string SchemaResultText(const TSchemaResult& result);

// The version of the plant's schema, or why it cannot be used (none made, an older or newer one).
bool CheckPlantSchema(TPgConnection& connection, std::string& why);
