/*
 * Creates or migrates the plant's PostgreSQL schema, and checks that an existing schema fits this
 * program. InitPlantSchema works inside one connection.Transaction callback. It first takes a
 * transaction-scoped advisory lock, then reads the current version through FoundVersion and
 * refuses one newer than asked. It then runs the Version1 and Version2 statement lists through
 * Run, in that order, each only while the version reached so far is below it. A failing statement
 * makes the callback answer false with that statement's error, so the transaction fails as one.
 * CheckPlantSchema only reads the version and explains a mismatch.
 */
#include "plant/PlantSchema.h"

#include <vector>

namespace {

// Any number taken by the plant's inits alone, so that two of them never make the schema at once.
constexpr const char* InitLockKey = "50321";

// Builds the schema from nothing. Deleting a plan deletes its rows through the cascade, and seq
// numbers the record lines in the order they were inserted, while id stays the key.
const std::vector<const char*> Version1 = {
    "CREATE TABLE schema_version (version integer NOT NULL)",
    "INSERT INTO schema_version VALUES (1)",
    "CREATE TABLE plans (name text PRIMARY KEY, source text NOT NULL, separator text NOT NULL, "
    "headers jsonb NOT NULL, columns jsonb NOT NULL, imported timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE plan_rows (plan text NOT NULL REFERENCES plans (name) ON DELETE CASCADE, "
    "line integer NOT NULL, label text NOT NULL DEFAULT '', cells jsonb NOT NULL, "
    "state text NOT NULL DEFAULT 'free', port text NOT NULL DEFAULT '', time text NOT NULL DEFAULT '', "
    "host text NOT NULL DEFAULT '', program text NOT NULL DEFAULT '', "
    "converter_label text NOT NULL DEFAULT '', PRIMARY KEY (plan, line))",
    "CREATE TABLE records (seq bigserial UNIQUE, id text PRIMARY KEY, line jsonb NOT NULL, start text, "
    "port text, label text, exit_code integer, kind text, received timestamptz NOT NULL DEFAULT now())",
};

// Migrates a version-1 schema. written is filled from the stored JSONB before it is made NOT NULL,
// because existing rows would otherwise hold NULL and break the constraint. failed is set only for
// lines without a kind, and IS DISTINCT FROM counts a NULL exit_code as failed. The version is
// raised last.
const std::vector<const char*> Version2 = {
    "ALTER TABLE records ADD COLUMN written text",
    "UPDATE records SET written = line::text",
    "ALTER TABLE records ALTER COLUMN written SET NOT NULL",
    "ALTER TABLE records ADD COLUMN failed boolean",
    "UPDATE records SET failed = exit_code IS DISTINCT FROM 0 WHERE kind IS NULL",
    "CREATE INDEX records_start ON records (start)",
    // A claim looks for the first free row: without this it walks past every row taken before.
    "CREATE INDEX plan_rows_free ON plan_rows (plan, line) WHERE state = 'free'",
    "UPDATE schema_version SET version = 2",
};

// Runs the statements in order and stops at the first error, leaving its text in why; the
// statements after it are not run. An empty list answers true.
bool Run(TPgConnection& connection, const std::vector<const char*>& statements, std::string& why) {
    for (const char* sql : statements) {
        const TPgResult done = connection.Exec(sql);
        if (!done.Ok()) {
            why = done.Error();
            return false;
        }
    }
    return true;
}

// The version in schema_version; 0 where the table is not there. False with why when it cannot be
// read.
bool FoundVersion(TPgConnection& connection, int& version, std::string& why) {
    // to_regclass answers NULL instead of raising an error for a missing table, so this query
    // works on an empty database.
    const TPgResult table = connection.Exec("SELECT to_regclass('schema_version') IS NOT NULL");
    if (!table.Ok()) {
        why = table.Error();
        return false;
    }
    version = 0;
    // "t" is how PostgreSQL writes a true boolean as text.
    if (table.Value(0, 0) != "t")
        return true;
    const TPgResult found = connection.Exec("SELECT max(version) FROM schema_version");
    if (!found.Ok()) {
        why = found.Error();
        return false;
    }
    // max over an empty table is NULL, which is read as version 0.
    version = found.IsNull(0, 0) ? 0 : std::stoi(found.Value(0, 0));
    return true;
}

} // namespace

TSchemaResult InitPlantSchema(TPgConnection& connection, int version) {
    TSchemaResult result;
    std::string why;
    result.Ok = connection.Transaction(
        [&](std::string& failed) {
            // The lock lasts until the transaction ends. A second init therefore waits here and
            // then reads what the first left. For example, with two inits on an empty plant, the
            // first makes version 2 and the second finds 2 and changes nothing.
            const TPgResult locked = connection.Exec("SELECT pg_advisory_xact_lock($1)", {InitLockKey});
            if (!locked.Ok()) {
                failed = locked.Error();
                return false;
            }
            if (!FoundVersion(connection, result.Before, failed))
                return false;
            result.After = result.Before;
            if (result.Before > version) {
                failed = "the plant's schema is version " + std::to_string(result.Before) +
                         ", newer than this program's " + std::to_string(version);
                return false;
            }
            // Each step starts from result.After. From 0 with version 2, Version1 runs (After 1)
            // and then Version2 runs (After 2). From 1, only Version2 runs. With version 1 on an
            // empty plant, only Version1 runs.
            if (result.Before < 1 && version >= 1) {
                if (!Run(connection, Version1, failed))
                    return false;
                result.After = 1;
            }
            if (result.After < 2 && version >= 2) {
                if (!Run(connection, Version2, failed))
                    return false;
                result.After = 2;
            }
            return true;
        },
        why);
    // Before and After keep what was reached inside the callback, even when the transaction
    // failed.
    if (!result.Ok)
        result.Why = "cannot make the plant's schema on " + connection.Shown() + ": " + why;
    return result;
}

// Before equal to After means nothing was run. For example, Before 1 and After 2 gives "migrated
// from version 1 to 2".
std::string SchemaResultText(const TSchemaResult& result) {
    if (result.Before == result.After)
        return "plant: schema already at version " + std::to_string(result.After) + ", nothing changed";
    if (result.Before == 0)
        return "plant: schema made at version " + std::to_string(result.After);
    return "plant: schema migrated from version " + std::to_string(result.Before) + " to " +
           std::to_string(result.After);
}

bool CheckPlantSchema(TPgConnection& connection, std::string& why) {
    int version = 0;
    if (!FoundVersion(connection, version, why))
        return false;
    // Only an exact match is usable. An older schema gets the hint to run init; a newer one gets
    // none, because init refuses it.
    if (version == PlantSchemaVersion)
        return true;
    why = version == 0 ? "the plant " + connection.Shown() + " has no schema (run ze50321 plant init)"
                       : "the plant's schema is version " + std::to_string(version) + ", this program uses " +
                             std::to_string(PlantSchemaVersion) +
                             (version < PlantSchemaVersion ? " (run ze50321 plant init)" : "");
    return false;
}
