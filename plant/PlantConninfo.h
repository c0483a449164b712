#pragma once

#include <string>

// The environment variable that names the plant when --plant is not given.
constexpr const char* PlantVariable = "ZE50321_PLANT";

// The plant a command uses: --plant CONNINFO where given (not empty), else $ZE50321_PLANT; empty
// for none (the local files alone).
std::string ChosenPlant(const std::string& plantOption);

// A libpq connection string as it may be shown: the password of a URI's user
// ("postgresql://user:***@host/db"), a URI's password parameter and a key=value password
// ("password=***") masked, everything else (sslmode among it) as given.
std::string MaskedConninfo(const std::string& conninfo);

// text with the connection string's password masked wherever it stands (a server's message, a
// command line), and the connection string itself shown masked.
std::string WithoutPassword(const std::string& text, const std::string& conninfo);
