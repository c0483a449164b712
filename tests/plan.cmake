# The plan: its CSV as spreadsheets save it, its refusals, its claims in the record, takers at once;
# each row's image against params --set and build-image; plan status and release.
ze_add_test(NAME PlanTest SOURCES PlanTest.cpp LIBS ze_plan)
ze_add_test(NAME PlanImageTest SOURCES PlanImageTest.cpp LIBS ze_plan ze_tool)
ze_add_test(NAME CmdPlanTest SOURCES CmdPlanTest.cpp LIBS ze_plan LABELS e2e)
add_dependencies(CmdPlanTest ze50321)
