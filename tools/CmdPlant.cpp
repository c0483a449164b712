/*
 * Implements the plant command with two actions. init makes or migrates the plant's schema over
 * the CONNINFO given as a positional. sync sends the waiting lines of the local record file to the
 * plant named by --plant or $ZE50321_PLANT. RunPlant first gathers all usage problems and reports
 * them once, then runs the chosen action. Every later failure goes through Fail, which strips the
 * connection's password from the message.
 */
#include "tools/Arguments.h"
#include "tools/Commands.h"

#include "plant/Plant.h"
#include "plant/PlantConninfo.h"
#include "plant/PlantRecords.h"
#include "plant/PlantSchema.h"
#include "record/RecordPlace.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1; // the plant cannot be reached, refuses, or a line could not be sent

std::string Help() {
    return "Usage: ze50321 plant init CONNINFO\n"
           "       ze50321 plant sync [--records FILE] [--plant CONNINFO]\n"
           "\n"
           "A plant keeps the plans and the record of several benches in PostgreSQL. CONNINFO is a\n"
           "libpq connection URI (postgresql://user@host/db?sslmode=require) or key=value string;\n"
           "the password comes best from PGPASSWORD, PGPASSFILE or ~/.pgpass, and is masked\n"
           "wherever a connection is shown.\n"
           "\n"
           "  init   makes the plant's schema (run by its owner role), or migrates an older one in\n"
           "         one transaction; a schema already up to date is left as it is\n"
           "  sync   sends the record lines that wait in the local record file (written while the\n"
           "         plant could not be reached) and finishes the plan rows they complete; a line\n"
           "         the plant holds already is not sent twice\n"
           "\n"
           "  --plant CONNINFO  the plant (default: $ZE50321_PLANT)\n"
           "  --records FILE    the local record file (default: $ZE50321_RECORDS, else\n"
           "                    $XDG_DATA_HOME/ze50321/records.jsonl)\n"
           "  -h, --help        this text\n"
           "\n"
           "Exit codes: 0 done; 1 the plant cannot be reached or refused; 64 usage\n";
}

// The conninfo is passed in so that WithoutPassword can remove its password from the message
// before it is printed.
int Fail(const std::string& why, const std::string& conninfo) {
    std::fprintf(stderr, "ze50321 plant: %s\n", WithoutPassword(why, conninfo).c_str());
    return ExitFailed;
}

} // namespace

int RunPlant(const std::vector<std::string>& args) {
    TArguments parsed(args, {{"--plant", true}, {"--records", true}}, 2);
    if (parsed.Help) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    parsed.NeedPositional(1, "init or sync is needed");
    // Positional can be empty once NeedPositional has recorded its error, so it is tested before
    // indexing.
    const std::string action = parsed.Positional.empty() ? std::string() : parsed.Positional[0];
    if (!action.empty() && action != "init" && action != "sync")
        parsed.Refuse("unknown action '" + action + "' (init or sync)");
    std::string conninfo;
    if (action == "init") {
        parsed.NeedPositional(2, "init needs the plant's CONNINFO");
        if (parsed.Has("--records"))
            parsed.Refuse("init takes no --records");
        if (parsed.Has("--plant"))
            parsed.Refuse("init takes the plant as CONNINFO, not --plant");
        // The guard covers the case where init's CONNINFO is missing and an error is already
        // recorded.
        conninfo = parsed.Positional.size() > 1 ? parsed.Positional[1] : "";
    } else if (action == "sync") {
        if (parsed.Positional.size() > 1)
            parsed.Refuse("sync takes the plant as --plant CONNINFO, not '" +
                          MaskedConninfo(parsed.Positional[1]) + "'");
        conninfo = ChosenPlant(parsed.Value("--plant").value_or(""));
        // The missing-plant message is added only when no other problem was found.
        if (parsed.Error.empty() && conninfo.empty())
            parsed.Refuse("no plant given (--plant CONNINFO or $ZE50321_PLANT)");
    }
    if (!parsed.Error.empty())
        return UsageError("plant", parsed.Error, Help());

    if (action == "init") {
        // init takes its connection straight from the command line and never reads a record file.
        TPgConnection connection(conninfo);
        const TSchemaResult result = InitPlantSchema(connection);
        if (!result.Ok)
            return Fail(result.Why, conninfo);
        std::printf("%s\n", SchemaResultText(result).c_str());
        return ExitDone;
    }
    // An empty --records leaves the choice to ChosenRecordFile; an empty result means no place is
    // known.
    const std::string file = ChosenRecordFile(parsed.Value("--records").value_or(""));
    if (file.empty())
        return Fail("no record file is known (set ZE50321_RECORDS or give --records FILE)", conninfo);
    TPlant plant(conninfo);
    std::string why;
    // The connection is opened and the schema checked before any record line is read or sent, and
    // why holds the reason from whichever step failed first.
    if (!plant.With([&](TPgConnection& c) { return c.Ensure(why) && CheckPlantSchema(c, why); }))
        return Fail(why, conninfo);
    const TSyncResult synced = SyncPlantRecords(plant, file);
    if (!synced.Ok) {
        // The sync summary is printed before the failure's reason, so what was done before the
        // failure is still reported.
        std::printf("%s\n", SyncResultText(synced).c_str());
        return Fail(synced.Why, conninfo);
    }
    std::printf("%s\n", SyncResultText(synced).c_str());
    return ExitDone;
}
