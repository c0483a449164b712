#include "plan/PlanReader.h"
#include "plant/PlantConninfo.h"
#include "plant/PlantPlans.h"
#include "plant/PlantRecords.h"
#include "plant/PlantSchema.h"
#include "plant/PlantStart.h"
#include "tests/support/PgServerPosix.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

// The plant in PostgreSQL: the password masked wherever a connection is shown, the schema made and
// migrated, rows claimed by takers at once, record lines finishing their claims, roles' rights.

namespace {

const char* const BenchGrants = "CREATE ROLE bench LOGIN PASSWORD 'b3nch-pa55';"
                                "GRANT SELECT ON schema_version, plans TO bench;"
                                "GRANT SELECT, UPDATE (state, port, time, host, program, converter_label) "
                                "ON plan_rows TO bench;"
                                "GRANT SELECT, INSERT ON records TO bench;"
                                "GRANT USAGE ON SEQUENCE records_seq_seq TO bench;";

TPlan PlanOf(const TTempDir& dir, const std::string& csv) {
    WriteFileBytes(dir / "plan.csv", csv);
    TPlanReading reading = ReadPlanFile(dir / "plan.csv");
    EXPECT_TRUE(reading.Problems.empty());
    return reading.Plan;
}

// A plan of count rows, ip 10.0.0.1 on, imported as name.
TPlan ImportedPlan(TPgConnection& connection, const TTempDir& dir, const std::string& name, int count) {
    std::string csv = "ip\n";
    for (int i = 1; i <= count; ++i)
        csv += "10.0.0." + std::to_string(i) + "\n";
    TPlan plan = PlanOf(dir, csv);
    std::string why;
    EXPECT_TRUE(ImportPlantPlan(connection, name, plan, why)) << why;
    EXPECT_TRUE(LoadPlantPlan(connection, name, plan, why)) << why;
    return plan;
}

std::string UpdateLine(const std::string& plan, int line, const std::string& port, int exitCode) {
    return "{\"start\":\"2026-12-13T09:00:00.000Z\",\"end\":\"2026-12-13T09:00:01.000Z\",\"host\":\"bench1\","
           "\"program\":\"ze50321 station\",\"port\":\"" +
           port + "\",\"label\":\"\",\"options\":[\"PW\",\"PR\"],\"exit_code\":" + std::to_string(exitCode) +
           ",\"plan\":{\"path\":\"" + plan + "\",\"line\":" + std::to_string(line) + "}}\n";
}

TClaimant Bench(const std::string& port) {
    TClaimant who;
    who.Host = "bench1";
    who.Program = "ze50321 station";
    who.Port = port;
    return who;
}

} // namespace

TEST(PlantConninfo, MasksThePasswordWhereverShown) {
    const struct {
        const char* Given;
        const char* Shown;
    } cases[] = {
        {"postgresql://bench:s3cret@db.plant/plant?sslmode=require",
         "postgresql://bench:***@db.plant/plant?sslmode=require"},
        {"postgres://bench:p%40ss@db:5433/plant", "postgres://bench:***@db:5433/plant"},
        {"postgresql://bench@db/plant?sslmode=verify-full&password=s3cret",
         "postgresql://bench@db/plant?sslmode=verify-full&password=***"},
        {"postgresql://db/plant", "postgresql://db/plant"},
        {"host=db user=bench password=s3cret sslmode=require",
         "host=db user=bench password=*** sslmode=require"},
        {"host=db password = 'with \\' space' dbname=plant", "host=db password = *** dbname=plant"},
        {"host=db dbname=plant", "host=db dbname=plant"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskedConninfo(c.Given), c.Shown) << c.Given;
    EXPECT_EQ(
        WithoutPassword("password authentication failed (s3cret) for postgresql://bench:s3cret@db/plant",
                        "postgresql://bench:s3cret@db/plant"),
        "password authentication failed (***) for postgresql://bench:***@db/plant");
}

TEST(Plant, SchemaMadeOnceAndMigratedFromTheFirstInOneTransaction) {
    TPgServer server;
    ZE_NEED_PG_SERVER(server);
    TPgConnection connection(server.OwnerConninfo());
    TSchemaResult first = InitPlantSchema(connection, 1);
    ASSERT_TRUE(first.Ok) << first.Why;
    EXPECT_EQ(SchemaResultText(first), "plant: schema made at version 1");
    ASSERT_EQ(server.Sql("INSERT INTO records (id, line, start, exit_code) VALUES "
                         "('a', '{\"start\":\"2026-12-01T00:00:00.000Z\",\"exit_code\":3}', "
                         "'2026-12-01T00:00:00.000Z', 3)"),
              "");
    std::string why;
    EXPECT_FALSE(CheckPlantSchema(connection, why));
    EXPECT_EQ(why, "the plant's schema is version 1, this program uses 2 (run ze50321 plant init)");
    // A migration that fails half-way leaves version 1 whole.
    ASSERT_EQ(server.Sql("CREATE INDEX records_start ON records (id)"), "");
    const TSchemaResult refused = InitPlantSchema(connection);
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Why.find("relation \"records_start\" already exists"), std::string::npos)
        << refused.Why;
    EXPECT_EQ(server.Sql("SELECT version FROM schema_version"), "1");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM information_schema.columns WHERE column_name = 'written'"),
              "0");
    ASSERT_EQ(server.Sql("DROP INDEX records_start"), "");

    const TSchemaResult migrated = InitPlantSchema(connection);
    ASSERT_TRUE(migrated.Ok) << migrated.Why;
    EXPECT_EQ(SchemaResultText(migrated), "plant: schema migrated from version 1 to 2");
    EXPECT_EQ(server.Sql("SELECT written || ' ' || failed FROM records"),
              "{\"start\": \"2026-12-01T00:00:00.000Z\", \"exit_code\": 3} true");
    EXPECT_EQ(SchemaResultText(InitPlantSchema(connection)),
              "plant: schema already at version 2, nothing changed");
    EXPECT_TRUE(CheckPlantSchema(connection, why)) << why;
}

TEST(Plant, TakersAtOnceNeverGetOneRowTwiceAndLinesFinishTheirClaims) {
    TPgServer server;
    ZE_NEED_PG_SERVER(server);
    TTempDir dir;
    TPgConnection owner(server.OwnerConninfo());
    ASSERT_TRUE(InitPlantSchema(owner).Ok);
    ASSERT_EQ(server.Sql(BenchGrants), "");
    const TPlan plan = ImportedPlan(owner, dir, "lot", 24);

    // Four benches, each its own connection under the bench role, take rows until none is left.
    // Each bench's rows with the port that took them; a bench that connected late may have none.
    std::vector<std::vector<std::pair<int, std::string>>> taken(4);
    std::vector<std::thread> benches;
    for (std::size_t b = 0; b < taken.size(); ++b)
        benches.emplace_back([&, b] {
            TPlantPlanRows rows(std::make_shared<TPlant>(server.Uri("bench", "b3nch-pa55")));
            for (int i = 0;; ++i) {
                const std::string port = "port" + std::to_string(b) + "-" + std::to_string(i);
                const TTaken t = rows.Take(plan, std::nullopt, Bench(port));
                if (!t.Row) {
                    EXPECT_EQ(t.Why, "plan used up");
                    break;
                }
                taken[b].emplace_back(t.Row->Line, port);
            }
        });
    for (auto& bench : benches)
        bench.join();
    std::vector<std::pair<int, std::string>> all;
    for (const auto& one : taken)
        all.insert(all.end(), one.begin(), one.end());
    std::set<int> lines;
    for (const auto& row : all)
        lines.insert(row.first);
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(lines.size(), 24u);

    // One converter ends OK, another fails: its row done, the other's free again; a line sent twice
    // is kept once.
    TPgConnection bench(server.Uri("bench", "b3nch-pa55"));
    bool inserted = false;
    std::string why;
    const std::string ok = UpdateLine("lot", all[0].first, all[0].second, 0);
    ASSERT_TRUE(StorePlantLine(bench, ok, inserted, why)) << why;
    EXPECT_TRUE(inserted);
    ASSERT_TRUE(StorePlantLine(bench, ok, inserted, why)) << why;
    EXPECT_FALSE(inserted);
    ASSERT_TRUE(StorePlantLine(bench, UpdateLine("lot", all[1].first, all[1].second, 3), inserted, why))
        << why;
    std::vector<TRowStatus> statuses;
    ASSERT_TRUE(PlantPlanStatus(bench, plan, statuses, why)) << why;
    EXPECT_EQ(PlanCountsText(CountRows(statuses)), "plan: 1 of 24 rows done, 22 claimed, 1 free");
    EXPECT_EQ(server.Sql("SELECT count(*) FROM records"), "2");
    EXPECT_EQ(server.Sql("SELECT string_agg(failed::text, ',' ORDER BY seq) FROM records"), "false,true");

    // A claim left by a bench that died stays until released; a done row is not released.
    EXPECT_EQ(ReleasePlantRow(owner, plan, all[0].first).Why,
              "line " + std::to_string(all[0].first) + " is done: a done row is not released");
    const TReleased released = ReleasePlantRow(owner, plan, all[2].first);
    EXPECT_TRUE(released.Released) << released.Why;
    EXPECT_EQ(released.Before.Port, all[2].second);
}

TEST(Plant, RolesWithoutRightsAreToldWhatIsRefused) {
    TPgServer server;
    ZE_NEED_PG_SERVER(server);
    TTempDir dir;
    TPgConnection owner(server.OwnerConninfo());
    ASSERT_TRUE(InitPlantSchema(owner).Ok);
    ASSERT_EQ(server.Sql(BenchGrants), "");
    ASSERT_EQ(server.Sql("CREATE ROLE visitor LOGIN PASSWORD 'v1sit0r'"), "");
    const TPlan plan = ImportedPlan(owner, dir, "lot", 2);

    TPlantPlanRows visitorRows(std::make_shared<TPlant>(server.Uri("visitor", "v1sit0r")));
    const TTaken refused = visitorRows.Take(plan, std::nullopt, Bench("p"));
    EXPECT_EQ(refused.Refusal, TTakeRefusal::RecordError);
    EXPECT_EQ(refused.Why, "cannot claim a row in the plant: ERROR:  permission denied for table plan_rows");

    std::vector<std::string> warnings;
    TPlantRecordStore store(std::make_shared<TPlant>(server.Uri("visitor", "v1sit0r")), dir / "records.jsonl",
                            [&](const std::string& w) { warnings.push_back(w); });
    std::string why;
    EXPECT_TRUE(store.Append(UpdateLine("lot", 2, "p", 0), why));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "the line waits in " + dir / "records.jsonl" +
                               " (ze50321 plant sync sends it): ERROR:  permission denied for table records");

    // The bench may claim and store, but not make plans.
    TPgConnection bench(server.Uri("bench", "b3nch-pa55"));
    EXPECT_FALSE(ImportPlantPlan(bench, "other", plan, why));
    EXPECT_EQ(why, "ERROR:  permission denied for table plans");
    const TSyncResult synced = [&] {
        TPlant plant(server.Uri("bench", "b3nch-pa55"));
        return SyncPlantRecords(plant, dir / "records.jsonl");
    }();
    EXPECT_TRUE(synced.Ok) << synced.Why;
    EXPECT_EQ(SyncResultText(synced), "plant: 1 record line sent, 0 already there");

    // A wrong password: the error names the plant with its password masked.
    TPgConnection wrong(server.Uri("bench", "not-the-pa55"));
    EXPECT_FALSE(wrong.Ensure(why));
    EXPECT_EQ(why.find("not-the-pa55"), std::string::npos) << why;
    EXPECT_EQ(why.rfind("cannot connect to the plant postgresql://bench:***@127.0.0.1:", 0), 0u) << why;
    EXPECT_NE(why.find("password authentication failed for user \"bench\""), std::string::npos) << why;
}

TEST(Plant, WindowsTakeThePlantFromTheVariable) {
    TPgServer server;
    ZE_NEED_PG_SERVER(server);
    TTempDir dir;
    TPgConnection owner(server.OwnerConninfo());
    ASSERT_TRUE(InitPlantSchema(owner).Ok);
    ASSERT_EQ(setenv(PlantVariable, server.Uri("postgres", "unused-pa55").c_str(), 1), 0);
    InstallPlantRecordStore();
    const std::unique_ptr<TRecordStore> store = ChosenRecordStore(dir / "records.jsonl");
    SetRecordStoreMaker(nullptr);
    unsetenv(PlantVariable);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Where().rfind("postgresql://postgres:***@127.0.0.1:", 0), 0u) << store->Where();
    // The owner has no password over TCP: the line waits in the file, and the file has it.
    std::string why;
    EXPECT_TRUE(store->Append(UpdateLine("lot", 2, "p", 0), why)) << why;
    EXPECT_EQ(ReadFileBytes(dir / "records.jsonl"), UpdateLine("lot", 2, "p", 0));
}

TEST(Plant, TextsGoAsUtf8WhateverTheClientEncodingVariableSays) {
    TPgServer server;
    ZE_NEED_PG_SERVER(server);
    TPgConnection owner(server.OwnerConninfo());
    ASSERT_TRUE(InitPlantSchema(owner).Ok);
    // A workstation set up for another tool's code page: libpq would hand that encoding to the server.
    ASSERT_EQ(setenv("PGCLIENTENCODING", "LATIN1", 1), 0);
    const std::string label = "Süd 東";
    std::string line = UpdateLine("lot", 1, "p", 0);
    line.replace(line.find("\"label\":\"\""), 10, "\"label\":\"" + label + "\"");
    TPgConnection connection(server.OwnerConninfo());
    bool inserted = false;
    std::string why;
    const bool stored = StorePlantLine(connection, line, inserted, why);
    const TPgResult shown = connection.Exec("SHOW client_encoding");
    unsetenv("PGCLIENTENCODING");
    EXPECT_TRUE(stored) << why;
    EXPECT_EQ(shown.Value(0, 0), "UTF8");
    EXPECT_EQ(server.Sql("SELECT label || ' ' || (line->>'label') FROM records"), label + " " + label);
}
