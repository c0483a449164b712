# TComm against pseudo-terminals made by the tests; the port probe against temporary device folders.
ze_add_test(NAME CommPortTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CommPortTest.cpp LIBS ze_serial)
ze_add_test(NAME ComPortProbeTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ComPortProbeTest.cpp LIBS ze_serial)
add_dependencies(ComPortProbeTest ze50321)
# The port doctor against missing, plain, pseudo-terminal, refused and held nodes.
ze_add_test(NAME PortDiagnosisTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PortDiagnosisTest.cpp LIBS ze_serial ze_simulator)
# The adapter's description against a device tree made in a temporary folder.
ze_add_test(NAME PortAdapterTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PortAdapterTest.cpp LIBS ze_serial)
# The network port (rfc2217:// and socket://) against a serial server the test plays on the loopback.
ze_add_test(NAME NetworkPortTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NetworkPortTest.cpp LIBS ze_serial ze_updater)
# `ze50321 read` through ser2net (started by the test on the loopback) into the simulator.
ze_add_test(NAME Ser2netTest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Ser2netTest.cpp LIBS ze_serial ze_updater LABELS e2e)
add_dependencies(Ser2netTest ze50321)
