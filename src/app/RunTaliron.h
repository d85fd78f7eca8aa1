#pragma once

// The program: one running copy per executable file (a second start brings
// the first to the front and ends with 0 before any window), the splash
// window, the program folders (--home DIR / TALIRON_HOME), the main window,
// then the view module with the data module and its schema upgrade (see
// TProgramStart), the message loop. Returns the exit code: 0 after a normal
// close, 1 when the database refused, 3 when the program could not start.
int RunTaliron(int &argc, char **argv);
