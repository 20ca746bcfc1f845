#pragma once
// The "--install" mode: installs every bundle of the payload on the calling thread and prints a
// line per bundle and a closing line on standard output.
namespace mavelo::installer
{
// Returns the exit code: 0 when everything was installed, 1 when anything failed or nothing
// was found.
int runHeadlessInstall();
} // namespace mavelo::installer
