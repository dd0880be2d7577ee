// The settings store on a SQLite file: one table of typed values, every write
// its own transaction, committed with a full sync before the call returns, so
// a value survives the process being killed right after the write.
//
// What it cannot do: share the file safely with a second writer process that
// holds a write lock for seconds (a write then waits up to a second, fails and
// returns false).
#pragma once

#include "engine/services.h"

#include <memory>
#include <string>

// Opens (or creates) the store at `path`. Never returns null. A file that is
// not a readable settings database (garbage, truncated, another schema, an I/O
// error) is renamed to "<path>.corrupt-<n>" with a log line naming the new
// name, and a fresh store starts at `path`. When no file can be used at all
// (the folder is missing or read-only, the path is a directory), the store
// lives in memory for this run, again with a log line.
std::unique_ptr<eng::SettingsStore> openSqliteSettings(const std::string& path);
