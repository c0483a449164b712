#pragma once

#include "common/JsonWriter.h"
#include "serial/PortDiagnosis.h"

// The port doctor's findings as one JSON object (ports --check --json, update --json).
void WriteDiagnosisJson(TJsonWriter& json, const TPortDiagnosis& d);
