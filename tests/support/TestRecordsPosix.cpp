#include <stdlib.h>

namespace {

// Set before main; a record file the caller chose already is kept.
[[maybe_unused]] const int RecordsSet = ::setenv("ZE50321_RECORDS", ZE_TEST_RECORDS, 0);
// The user's own settings (the remote ports) are never read by a test: a folder of the build's.
[[maybe_unused]] const int ConfigSet = ::setenv("XDG_CONFIG_HOME", ZE_TEST_CONFIG, 1);

} // namespace
