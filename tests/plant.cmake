# The plant in PostgreSQL: the connection's password masked, the schema and its migration, claims by
# takers at once, record lines finishing claims, roles' rights; a PostgreSQL 15 server of each
# test's own (skipped where none can be had). The tool's benches on one plant, the server stopped
# in a run.
ze_add_test(NAME PlantTest SOURCES PlantTest.cpp LIBS ze_plant LABELS e2e)
ze_add_test(NAME CmdPlantTest SOURCES CmdPlantTest.cpp LIBS ze_plant LABELS e2e)
add_dependencies(CmdPlantTest ze50321)
