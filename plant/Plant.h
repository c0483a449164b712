#pragma once

#include "plant/PgConnection.h"

#include <memory>
#include <mutex>
#include <string>

// One plant's server as a program uses it: one connection, taken in turn by the threads of a
// station (each port's claim and record line), connected again after the server went away.
class TPlant {
public:
    explicit TPlant(const std::string& conninfo) : Connection(conninfo) {}
    // work(connection) under the lock; answers what work answers.
    template <typename TWork> auto With(TWork&& work) {
        const std::lock_guard<std::mutex> lock(Mutex);
        return work(Connection);
    }
    std::string Shown() const { return Connection.Shown(); }

private:
    std::mutex Mutex;
    TPgConnection Connection;
};
