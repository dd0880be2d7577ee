// The settings store on a SQLite file: one table of typed values, every write
// its own transaction, committed with a full sync before the call returns, so
// a value survives the process being killed right after the write.
//
// What it cannot do: share the file with a second writer process that holds
// a write lock for seconds (a write then waits up to a second a few times and
// the store goes on in memory).
#pragma once

#include "engine/services.h"

#include <memory>
#include <string>

// Opens (or creates) the store at `path`. Never returns null.
//
// A file that fails its integrity or shape check (garbage, truncated, other
// tables, a trigger, a view, an index we did not make) is renamed to
// "<path>.corrupt-<n>" with a log line naming the new name, and a fresh store
// starts at `path`. A transient I/O error or a lock is tried again a few
// times and never moves the file. When no file can be used at all (the folder
// is missing, the path is a directory, the disk keeps failing), the store
// lives in memory for this run, again with a log line.
//
// A store whose file stops taking writes (a read-only folder or file, a full
// disk) goes on in memory for the rest of the run, starting from the values
// the file held, with one log line: every write then succeeds and is read
// back as written, it just does not outlive the process. A file that keeps a
// write-ahead log, in a folder the game cannot write, cannot make the files
// SQLite reads such a file with; when it stands alone (no log or journal
// beside it) it is read as it stands, read-only, and the settings go on in
// memory from its values, with one log line. `memoryReason()` says why from
// then on (the trace's "store" record).
//
// `vfs` names a registered SQLite VFS to use instead of the default one
// (tests put a failing disk under the store).
std::unique_ptr<eng::SettingsStore> openSqliteSettings(const std::string& path,
                                                       const char* vfs = nullptr);
